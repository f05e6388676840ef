#pragma once

#include "exports/report/report_table.h"
#include "exports/report/report_value.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// The report engine the exports fill their templates with. A template is an
// ordinary workbook (.xlsx, or .xlsm with macros). A cell holding
// "<#Table.Field>" makes its row part of the table's band, which is written
// once per row object; the rows of a defined name "__Table__" form a band as
// well. "<#Name>" anywhere stands for a named value. Everything else in the
// workbook is kept; rows, formulas, charts, names and drawings below a band
// move down with it.
namespace report {

class Report {
public:
    // An existing output is replaced only when allowed.
    void set_allow_overwrite(bool allow) { allow_overwrite_ = allow; }
    // Rows of table `name`; the report keeps a pointer, the caller keeps the rows.
    void add_table(const QString &name, const Table *rows);
    void set_value(const QString &name, const Value &value);

    // Fills `template_path` into `output_path`, whose extension (.xlsx or
    // .xlsm, any case) decides the format. The output is written to a
    // temporary file beside it and renamed, so a failure leaves no partial
    // file and keeps an existing one. False with error_text() on failure.
    bool run(const QString &template_path, const QString &output_path);

    const QString &error_text() const { return error_; }
    // Tags that named nothing (left as empty text), each once.
    const QStringList &warnings() const { return warnings_; }

private:
    bool fill(const QString &template_path, const QString &output_path);

    bool allow_overwrite_ = false;
    std::vector<std::pair<QString, const Table *>> tables_;
    std::vector<std::pair<QString, Value>> values_;
    QString error_;
    QStringList warnings_;
};

} // namespace report
