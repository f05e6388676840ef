/*
 * Turns the text of a page file into a table of 512-byte pages and refuses the whole file at the
 * first fault. read_page_file() loads the bytes and hands them to parse_page_file(), which sizes
 * the table from page_file_layout() and fills it record by record. Failures leave through
 * refuse(), so a caller gets either a complete image with ok set or an error text with an empty
 * image.
 */
#include "core/page_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int page_number_digits = 4;
// 1 + 4 + 1024 = 1029: the colon, the page number and two hex digits for each byte.
constexpr int record_length = 1 + page_number_digits + 2 * page_size; // columns 1 to 1029

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads `count` hex digits at `at`; -1 when any is no hex digit.
int hex_value(const QByteArray &line, int at, int count)
{
    // Builds the number digit by digit: "03FF" goes 0, 3, 63, 1023. The caller must make sure the
    // line holds at + count characters, as the index is not checked here.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hex_digit(line[at + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

QString kind_name(PageFileKind kind) { return kind == PageFileKind::Vq2 ? QStringLiteral(".vq2") : QStringLiteral(".vq1"); }

PageFileReadResult refuse(const QString &message)
{
    // Starts from a new result, so pages parsed before the fault are dropped with the old one.
    PageFileReadResult r;
    r.error = message;
    return r;
}

} // namespace

const PageFileLayout &page_file_layout(PageFileKind kind)
{
    // The first 64 pages of a sensor hold its boot loader and are never
    // touched; a V2 device keeps its top 64 pages.
    static const PageFileLayout vq1{1024, 64, 1023};
    // 2048 - 64 = 1984, so the last page sent is 1983. A file may still name pages 1984 to 2047;
    // they are parsed but lie outside the sent range.
    static const PageFileLayout vq2{2048, 0, 1983};
    return kind == PageFileKind::Vq2 ? vq2 : vq1;
}

PageFileKind page_file_kind_of(const QString &file_name)
{
    return QFileInfo(file_name).suffix().compare(QLatin1String("vq2"), Qt::CaseInsensitive) == 0 ? PageFileKind::Vq2
                                                                                                : PageFileKind::Vq1;
}

PageFileReadResult parse_page_file(const QByteArray &content, PageFileKind kind, const QString &display_name)
{
    const PageFileLayout &layout = page_file_layout(kind);
    PageFileReadResult result;
    result.image.kind = kind;
    result.image.pages.assign(size_t(layout.table_pages), {});
    // Pages without a record stay at 0xFF; `present`, not the fill, tells whether a page was in
    // the file.
    for (auto &page : result.image.pages)
        page.fill(0xFF);
    result.image.present.assign(size_t(layout.table_pages), false);

    int line_number = 0;
    qsizetype start = 0;
    while (start < content.size()) {
        // The last line may lack a line feed; it then ends with the content.
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        QByteArray line = content.mid(start, end - start);
        start = end + 1;
        ++line_number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith(':'))
            continue; // comments and blank lines are no records

        // This check must come before the hex_value() calls, which read up to column 1029 without
        // a bounds check.
        if (line.size() < record_length)
            return refuse(QStringLiteral("Page file \"%1\", line %2: the record is too short to hold a page.")
                              .arg(display_name)
                              .arg(line_number));
        const int page = hex_value(line, 1, page_number_digits);
        if (page < 0)
            return refuse(QStringLiteral("Page file \"%1\", line %2: the page number is not hexadecimal.")
                              .arg(display_name)
                              .arg(line_number));
        // Four hex digits reach 65535, so the number is checked before it indexes the table.
        if (page >= layout.table_pages)
            return refuse(QStringLiteral("Page file \"%1\", line %2: page %3 lies outside the pages 0 to %4 of a %5 file.")
                              .arg(display_name)
                              .arg(line_number)
                              .arg(page)
                              .arg(layout.table_pages - 1)
                              .arg(kind_name(kind)));
        auto &bytes = result.image.pages[size_t(page)];
        for (int i = 0; i < page_size; ++i) {
            // Byte 0 sits at indexes 5 and 6 of the line, byte 511 at 1027 and 1028.
            const int b = hex_value(line, 1 + page_number_digits + 2 * i, 2);
            if (b < 0)
                return refuse(QStringLiteral("Page file \"%1\", line %2: the page data are not hexadecimal.")
                                  .arg(display_name)
                                  .arg(line_number));
            bytes[size_t(i)] = uint8_t(b);
        }
        // A later record of a page replaces the earlier one; page files in
        // the field rely on that to patch a page.
        if (!result.image.present[size_t(page)])
            ++result.image.page_count;
        result.image.present[size_t(page)] = true;
    }
    if (result.image.page_count == 0)
        return refuse(QStringLiteral("Page file \"%1\" holds no page records.").arg(display_name));
    result.ok = true;
    return result;
}

PageFileReadResult read_page_file(const QString &path, PageFileKind kind)
{
    if (path.isEmpty())
        return refuse(QStringLiteral("No page file was named."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("Cannot open page file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray content = file.readAll();
    // readAll() returns what it got before an error, and a file cut off at a line end could still
    // parse as a good one.
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("Cannot read page file \"%1\": %2").arg(path, file.errorString()));
    return parse_page_file(content, kind, path);
}

QString resolve_page_file(const QString &name, const QString &program_folder)
{
    if (name.isEmpty())
        return {};
    const QFileInfo here(name);
    if (here.exists() && !here.isDir())
        return name;
    // An absolute name is not tried beside the program.
    if (here.isRelative() && !program_folder.isEmpty()) {
        const QString beside = QDir(program_folder).filePath(name);
        const QFileInfo there(beside);
        if (there.exists() && !there.isDir())
            return beside;
    }
    return {};
}
