#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Firmware page files: text, one record a line, ":" + page number (4 hex
// digits) + the page's 512 bytes (1024 hex digits). ".vq1" files fill a table
// of 1024 pages (the sensor), ".vq2" files one of 2048 pages (TD spindle).
enum class PageFileKind { Vq1, Vq2 };

constexpr int page_size = 512;

struct PageFileLayout {
    int table_pages;        // pages a file may name: 0 .. table_pages - 1
    int first_sent_page;    // pages erased and programmed, ascending
    int last_sent_page;     // also the divisor of the progress
};

const PageFileLayout &page_file_layout(PageFileKind kind);

// The kind follows the extension: ".vq2" in any case is a V2 file, every
// other name a ".vq1" file.
PageFileKind page_file_kind_of(const QString &file_name);

struct PageImage {
    PageFileKind kind = PageFileKind::Vq1;
    std::vector<std::array<uint8_t, page_size>> pages; // table_pages entries
    std::vector<bool> present;                         // page has a record
    int page_count = 0;                                // pages with a record
};

struct PageFileReadResult {
    bool ok = false;
    PageImage image;
    QString error; // the operator's message when !ok
};

// Reads a page file. A file that cannot be opened, holds no record, or holds
// a malformed record or a page beyond the table is refused as a whole: a
// firmware image that is not exactly what its maker wrote must not reach the
// flash. Of two records for one page the later one counts.
PageFileReadResult read_page_file(const QString &path, PageFileKind kind);
PageFileReadResult parse_page_file(const QByteArray &content, PageFileKind kind, const QString &display_name);

// A relative name that is not found in the working folder is looked up
// beside the program. Empty when neither holds the file.
QString resolve_page_file(const QString &name, const QString &program_folder);
