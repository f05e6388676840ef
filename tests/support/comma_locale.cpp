/*
 * Switches number formatting in the C library to a decimal comma and back. The installed locale is
 * tried first; if that fails, one is compiled into a temporary folder and tried again.
 */
#include "support/comma_locale.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>

namespace brisvane_test {

namespace {

constexpr const char *comma_locale_name = "de_DE.UTF-8";

// The test is also the switch: on failure setlocale() returns null and leaves the current locale
// as it was.
bool comma_locale_takes() { return std::setlocale(LC_NUMERIC, comma_locale_name) != nullptr; }

bool compile_comma_locale()
{
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        return false;
    // glibc looks for locales under LOCPATH on every setlocale call.
    static QTemporaryDir folder;
    // The folder is static because LOCPATH keeps pointing into it after this function returns.
    if (!folder.isValid())
        return false;
    QProcess make;
    make.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                           folder.filePath(QString::fromLatin1(comma_locale_name))});
    // The exit code is not looked at; the setlocale() call that follows decides whether the result
    // is usable.
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit)
        return false;
    qputenv("LOCPATH", folder.path().toLocal8Bit());
    return true;
}

} // namespace

bool use_comma_decimal_locale()
{
    if (comma_locale_takes())
        return true;
    return compile_comma_locale() && comma_locale_takes();
}

void use_c_locale() { std::setlocale(LC_NUMERIC, "C"); }

} // namespace brisvane_test
