#pragma once

#include <QString>
#include <chrono>

class QIODevice;

// Prints the active sheet of a workbook, all its pages, into a PDF. The
// conversion runs LibreOffice headless with a profile folder of its own (so a
// LibreOffice the user has open is not disturbed) and a time limit.
namespace report {

class Workbook;

class PdfWriter {
public:
    // The LibreOffice program; by default "soffice" found on the search path
    // (or in its usual install folder on Windows).
    void set_program(const QString &program) { program_ = program; }
    void set_time_limit(std::chrono::milliseconds limit) { limit_ = limit; }

    // Writes the PDF to `pdf_path` through a temporary file beside it, so a
    // failure leaves no partial file. False with error_text() on failure.
    bool export_active_sheet(Workbook &workbook, const QString &pdf_path);
    bool export_active_sheet(Workbook &workbook, QIODevice &out);

    const QString &error_text() const { return error_; }

    static QString find_office_program();

private:
    bool convert(Workbook &workbook, QByteArray &pdf);

    QString program_;
    std::chrono::milliseconds limit_{std::chrono::seconds(120)};
    QString error_;
};

} // namespace report
