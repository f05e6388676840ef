// `cmake --install` of this build into a private prefix gives a Linux desktop
// what it expects: the programs with their language file and example export
// templates, a launcher on the search path, a desktop entry and the icon.
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using brisvane_test::data_path;
using brisvane_test::read_file;

TEST(Install, IntoAPrefixGivesLauncherDesktopEntryIconAndTemplates)
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    ASSERT_FALSE(cmake.isEmpty());
    const QString build = QStringLiteral(BRISVANE_BINARY_DIR "/");
    if (!QFileInfo::exists(build + "station/Brisvane") || !QFileInfo::exists(build + "bootloader/vqboot"))
        GTEST_SKIP() << "the programs are not built";
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(cmake, {"--install", build, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QDir p(prefix.path());

    const QFileInfo launcher(p.filePath("bin/brisvane"));
    EXPECT_TRUE(launcher.isSymLink());
    // A link, so the program finds its files beside its real path.
    EXPECT_EQ(QFileInfo(launcher.symLinkTarget()).canonicalFilePath(),
              QFileInfo(p.filePath("lib/brisvane/Brisvane")).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(p.filePath("lib/brisvane/Brisvane")).isExecutable());
    EXPECT_TRUE(QFileInfo(p.filePath("lib/brisvane/vqboot")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(p.filePath("lib/brisvane/English.lan")));

    EXPECT_EQ(read_file(p.filePath("lib/brisvane/templates/results_template.xlsx")),
              read_file(data_path("exports/results_template.xlsx")));
    EXPECT_EQ(read_file(p.filePath("lib/brisvane/graph_templates/graph_template.xlsx")),
              read_file(data_path("exports/graph_template.xlsx")));

    const QString entry = QString::fromUtf8(read_file(p.filePath("share/applications/brisvane.desktop")));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nExec=" + p.filePath("bin/brisvane") + "\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=brisvane\n"));
    EXPECT_TRUE(read_file(p.filePath("share/icons/hicolor/128x128/apps/brisvane.png")).startsWith("\x89PNG"));
}
