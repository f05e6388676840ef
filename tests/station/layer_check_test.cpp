// The build's layer check (cmake/brisvane_check_layers.cmake) over a small
// station tree: every include that goes up among the headless folders or
// among the windows, from a headless file into a window, or from a feature
// folder into the window shell is refused and named; the includes that go
// down pass.
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using brisvane_test::data_path;

namespace {

struct Include {
    const char *file;   // relative to the station folder
    const char *header; // as it is included
};

// Runs the check over a tree holding one file per row, each including its
// header; the check's output, and whether it refused.
struct CheckRun {
    bool refused = false;
    QString output;
};

CheckRun run_check(const std::vector<Include> &rows)
{
    QTemporaryDir station;
    EXPECT_TRUE(station.isValid());
    for (const Include &row : rows) {
        const QString path = station.filePath(QString::fromLatin1(row.file));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray("#include \"") + row.header + "\"\n");
    }
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    EXPECT_FALSE(cmake.isEmpty());
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(cmake, {"-DSTATION_DIR=" + station.path(), "-P",
                        QFileInfo(data_path("../../cmake/brisvane_check_layers.cmake")).absoluteFilePath()});
    EXPECT_TRUE(check.waitForFinished(30000));
    return {check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0, QString::fromUtf8(check.readAll())};
}

} // namespace

TEST(LayerCheck, IncludesDownwardPass)
{
    const CheckRun run = run_check({
        {"core/station.cpp", "core/station.h"},
        {"parameters/param_file.cpp", "core/station.h"},
        {"exports/pdf_queue.cpp", "parameters/param_file.h"},
        {"core/ui/graph_view.cpp", "core/curves/chart_series.h"},
        {"parameters/ui/form_scan.cpp", "core/ui/main_window_controls.h"},
        {"exports/ui/form_export.cpp", "parameters/ui/station_dialog.h"},
        {"exports/ui/form_export.cpp", "exports/report/report.h"},
        {"app/station_windows.cpp", "exports/ui/form_export.h"},
        {"app/main.cpp", "app/main_window.h"},
    });
    EXPECT_FALSE(run.refused) << run.output.toStdString();
}

TEST(LayerCheck, EveryIncludeUpIsRefusedAndNamed)
{
    const std::vector<Include> up{
        // headless, up; into a window; into the window shell
        {"core/station.cpp", "parameters/param_file.h"},
        {"parameters/param_file.cpp", "exports/pdf_queue.h"},
        {"core/settings/station_settings.cpp", "core/ui/graph_view.h"},
        {"exports/pdf_queue.cpp", "app/main_window.h"},
        // windows, up; into a higher headless folder; into the window shell
        {"core/ui/graph_view.cpp", "parameters/ui/form_error.h"},
        {"parameters/ui/form_pin.cpp", "exports/ui/form_values.h"},
        {"core/ui/value_items.cpp", "exports/report/report.h"},
        {"exports/ui/form_cursor.cpp", "app/station_windows.h"},
    };
    const CheckRun run = run_check(up);
    EXPECT_TRUE(run.refused);
    for (const Include &row : up)
        EXPECT_TRUE(run.output.contains(QStringLiteral("%1 includes %2").arg(row.file, row.header)))
            << row.file << " -> " << row.header << "\n"
            << run.output.toStdString();
}
