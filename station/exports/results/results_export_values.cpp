/*
 * Hands the single named values of a results export to the report, each as text, number or date
 * and time, and finds the login name of the current user. The names given to set_value are
 * separate from the struct's member names, so renaming a member leaves them unchanged.
 */
#include "exports/results/results_export_values.h"

#include "exports/report/report.h"

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

void set_results_export_values(report::Report &r, const ResultsExportValues &v)
{
    using report::Value;
    r.set_value(QStringLiteral("Language"), Value::text(v.language));
    r.set_value(QStringLiteral("ExportDate"), Value::date_time(v.export_date));
    r.set_value(QStringLiteral("Username"), Value::text(v.username));
    r.set_value(QStringLiteral("SerialNumber"), Value::text(v.serial_number));
    r.set_value(QStringLiteral("SensorType"), Value::text(v.sensor_type));
    r.set_value(QStringLiteral("Comment"), Value::text(v.comment));
    r.set_value(QStringLiteral("Batch"), Value::text(v.batch));
    r.set_value(QStringLiteral("Partno"), Value::text(v.partno));
    r.set_value(QStringLiteral("Partname"), Value::text(v.partname));
    r.set_value(QStringLiteral("deviation1"), Value::number(v.deviation1));
    r.set_value(QStringLiteral("target1"), Value::number(v.target1));
    r.set_value(QStringLiteral("deviation2"), Value::number(v.deviation2));
    r.set_value(QStringLiteral("target2"), Value::number(v.target2));
}

QString login_user_name()
{
#ifdef Q_OS_UNIX
    // The account of the process, not an environment variable anyone can set.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size; 16384 bytes are used then.
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    // A return of 0 can also mean that no entry exists, so `found` is tested as well. pw_name
    // points into `buffer`, so it is converted to a QString before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
#else
    return qEnvironmentVariable("USERNAME");
#endif
}
