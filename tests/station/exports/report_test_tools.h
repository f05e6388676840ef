/*
 * Supplies the rows, paths and outside readers with which the report tests fill a template and
 * check the result. A test builds rows with make_rows, hands pointers to them to a table, and runs
 * a report from template_path to scratch. It then reads the file back either through openpyxl,
 * where inspect returns JSON that cell looks into, or through LibreOffice, where office_convert
 * writes CSV that read_csv splits. When an outside program fails, the helper records a test
 * failure and returns an empty object or false, so the caller decides whether to go on.
 */
#pragma once

// Helpers shared by the report engine tests: a row object, and the peers that
// read our workbooks (python3-openpyxl, LibreOffice headless, pdfinfo).

#include "exports/report/report.h"
#include "exports/report/report_table.h"
#include "support/office.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

// Readable string lists in test failure messages (QString: support/qstring_printer.h).
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '{' << l.join(", ").toStdString() << '}'; }

namespace report_test {

// One line of test data. Its fields cover a whole number, text, a decimal number, a value that may
// be null, and a date with time.
struct Row {
    int count = 0;
    QString name;
    double torque = 0;
    std::optional<QString> note; // nullopt: null
    QDateTime when;

    // The position of a name in this list is the number value() takes, so a new field has to be
    // added at the same place in both.
    static const QStringList &field_names()
    {
        static const QStringList names{"Count", "Name", "Torque", "Note", "When"};
        return names;
    }
    report::Value value(int field) const
    {
        switch (field) {
        case 0: return report::Value::number(count);
        case 1: return report::Value::text(name);
        case 2: return report::Value::number(torque);
        // Keeps null and empty apart: nullopt gives a Value without content, while an empty string
        // is still text.
        case 3: return note ? report::Value::text(*note) : report::Value();
        case 4: return report::Value::date_time(when);
        }
        // Reached for a number outside 0 to 4, and gives the same null value as an absent note.
        return {};
    }
};

// Row i counts from 1 and has count i, torque 10 + i * 0.25 and a time i minutes after 12:00, so
// row 1 has 10.25 and 12:01. Steps of 0.25 are exact in binary, so the tests can compare sums
// exactly. With n = 0 the list is empty.
inline std::vector<Row> make_rows(int n)
{
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({i, QStringLiteral("part %1").arg(i), 10.0 + i * 0.25, QStringLiteral("n%1").arg(i),
                        QDateTime(QDate(2026, 3, 1), QTime(12, 0)).addSecs(i * 60)});
    return rows;
}

// The pointers keep the order of the rows and are valid only while the vector lives and is not
// resized, so don't pass it a temporary that ends before the report has run.
inline std::vector<const Row *> pointers(const std::vector<Row> &rows)
{
    std::vector<const Row *> p;
    for (const Row &r : rows)
        p.push_back(&r);
    return p;
}

inline QString template_path(const QString &name) { return brisvane_test::data_path(QStringLiteral("report/") + name); }

// Creates the output directory on first use; mkpath also succeeds when it already exists. The
// tests in a program share this directory, so two files with the same name would collide.
inline QString scratch(const QString &name)
{
    const QString dir = brisvane_test::test_home() + QStringLiteral("/out");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Debian's python with python3-openpyxl (a python on the search path may lack it).
inline QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// What openpyxl reads from `path` (see tests/data/report/inspect_workbook.py).
inline QJsonObject inspect(const QString &path)
{
    QProcess p;
    p.start(python(), {template_path(QStringLiteral("inspect_workbook.py")), path});
    // waitForFinished also returns false when Python could not be started. The empty object
    // returned then makes later lookups give empty values instead of crashing.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    // Only standard output is parsed, so whatever the script prints there besides its JSON would
    // spoil the result.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A sheet or address that isn't in the JSON gives an empty object, not an error. Its number then
// reads as 0 and its text as "".
inline QJsonObject cell(const QJsonObject &book, const QString &sheet, const QString &address)
{
    return book[QStringLiteral("sheets")].toObject()[sheet].toObject()[QStringLiteral("cells")].toObject()[address].toObject();
}

// One LibreOffice run converting every file to `format` into `out_dir`, in
// the profile the test programs share, one run at a time.
inline bool office_convert(const QStringList &files, const QString &format, const QString &out_dir)
{
    const QString office = brisvane_test::real_office_program();
    if (office.isEmpty()) {
        ADD_FAILURE() << "LibreOffice is not installed";
        return false;
    }
    const QString profile = brisvane_test::shared_office_profile();
    QLockFile lock(brisvane_test::shared_office_profile_lock());
    // By default QLockFile treats a lock older than 30 seconds as stale, and a conversion can take
    // longer. With 0 its age no longer counts, so a second program can't take the lock during a
    // run.
    lock.setStaleLockTime(0);
    // Waits up to ten minutes, since other test programs may be queued for the profile and one run
    // may take three.
    if (!lock.tryLock(600000)) {
        ADD_FAILURE() << "the shared LibreOffice profile stayed locked";
        return false;
    }
    QProcess p;
    // LibreOffice expects the profile as a file URL. The lock above matters because a second
    // soffice on a busy profile passes its work to the running one and does not do it itself.
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format,
                     QStringLiteral("--outdir"), out_dir};
    args += files;
    // Puts errors and normal output in one stream, so the failure message below shows both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(office, args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        ADD_FAILURE() << "LibreOffice did not finish";
        return false;
    }
    if (p.exitCode() != 0)
        ADD_FAILURE() << "LibreOffice: " << p.readAll().toStdString();
    return p.exitCode() == 0;
}

// Splits CSV into rows of fields with the quotes removed. Lines are cut before quotes are looked
// at, so a field must not contain a line break, and empty lines are dropped.
inline QList<QStringList> read_csv(const QString &path)
{
    QList<QStringList> rows;
    const QString text = QString::fromUtf8(brisvane_test::read_file(path));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList fields;
        QString field;
        bool quoted = false;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted) {
                // Inside quotes a doubled quote stands for one: "a ""b""" reads as a "b". The
                // extra step skips the second of the pair, which would otherwise end the field.
                if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else if (c == QLatin1Char('"')) {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == QLatin1Char(',')) {
                fields << field;
                // Reached only outside quotes; a comma within them is added to the field by the
                // branch above.
                field.clear();
            } else if (c != QLatin1Char('\r')) {
                field += c;
            }
        }
        // The last field has no comma after it, so it is added here. A line ending in a comma thus
        // gets an empty last field, which keeps blank cells countable.
        fields << field;
        rows << fields;
    }
    return rows;
}

} // namespace report_test
