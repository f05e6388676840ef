#include "support/test_home.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace brisvane_test {

namespace {

std::unique_ptr<QTemporaryDir> process_folder;
int homes_made = 0;

bool make_home(const QString &path)
{
    QDir dir;
    for (const char *sub : {"config", "data", "runtime", "tmp", "docs"})
        if (!dir.mkpath(path + QLatin1Char('/') + QLatin1String(sub)))
            return false;
    // The station refuses a runtime folder others can enter.
    QFile::setPermissions(path + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray root = QFile::encodeName(path);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    qputenv("TMPDIR", root + "/tmp");
    qputenv("HOME", root);
    set_test_home(path);
    return true;
}

// A fresh home before each case. The earlier homes stay until the process
// ends: a server or a helper started by a suite may still use its files.
class FreshHomePerCase : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        const QString path = process_folder->path() + QStringLiteral("/case%1").arg(++homes_made);
        if (!make_home(path))
            ADD_FAILURE() << "cannot make the test home " << path.toStdString();
    }
};

} // namespace

bool prepare_test_process_home()
{
    process_folder = std::make_unique<QTemporaryDir>();
    if (!process_folder->isValid())
        return false;
    return make_home(process_folder->path() + QStringLiteral("/process"));
}

void give_each_test_case_a_fresh_home()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerCase);
}

QString test_process_folder() { return process_folder ? process_folder->path() : QString(); }

} // namespace brisvane_test
