#pragma once

#include "exports/report/workbook_structure.h"
#include "exports/report/xlsx_package.h"

#include <QString>
#include <QStringList>

class QIODevice;

// A written workbook opened for printing: which sheet is active decides what
// the PDF writer exports.
namespace report {

class Workbook {
public:
    bool open(const QString &path);
    const QString &error_text() const { return error_; }
    const QString &path() const { return path_; }

    int sheet_count() const { return int(structure_.sheets().size()); }
    QStringList sheet_names() const;
    // Sheets are counted from 1, as the exports name them ("sheet 1").
    bool set_active_sheet(int number);
    int active_sheet() const { return active_; }

    // The workbook with only the active sheet visible and selected, for a
    // converter that prints every visible sheet.
    bool write_active_sheet_only(QIODevice &out, QString &error);

private:
    QString path_;
    QString error_;
    XlsxPackage package_;
    WorkbookStructure structure_;
    int active_ = 1;
};

} // namespace report
