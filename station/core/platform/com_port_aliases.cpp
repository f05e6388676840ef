/*
 * Maps COM numbers to device paths in an array searched from the lowest number up. number_for and
 * assign write each change through save_now to the attached ini file, while load and clear touch
 * memory only.
 */
#include "core/platform/com_port_aliases.h"

#include "core/platform/ini_file.h"
#include "core/settings/station_settings.h"

#include <QDebug>

namespace {
const QString ports_section = QStringLiteral("ports");

// "COM7" (any case) gives 7; anything else 0.
int number_of_key(const QString &key)
{
    if (key.size() < 4 || !key.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
        return 0;
    const QString digits = key.mid(3);
    // "COM07" is refused because store writes and deletes only "COM7", so the padded key would
    // never be updated.
    if (digits.startsWith(QChar('0')))
        return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // "COM7a" fails in toInt and "COM100" parses but lies past last_number; both give 0.
    return ok && n >= ComPortAliases::first_number && n <= ComPortAliases::last_number ? n : 0;
}
} // namespace

int ComPortAliases::find(const QString &path) const
{
    if (path.isEmpty())
        return 0;
    for (int n = first_number; n <= last_number; ++n) {
        if (paths_[size_t(n)] == path)
            return n;
    }
    return 0;
}

int ComPortAliases::number_for(const QString &path)
{
    if (path.isEmpty())
        return 0;
    if (const int known = find(path))
        return known;
    for (int n = first_number; n <= last_number; ++n) {
        if (paths_[size_t(n)].isEmpty()) {
            paths_[size_t(n)] = path;
            // A failed save is only logged; the number still holds in memory for this run.
            QString error;
            if (!save_now(&error))
                qWarning().noquote() << error;
            return n;
        }
    }
    return 0;
}

QString ComPortAliases::path_for(int n) const
{
    return n >= first_number && n <= last_number ? paths_[size_t(n)] : QString();
}

bool ComPortAliases::assign(int n, const QString &path)
{
    if (n < first_number || n > last_number || path.isEmpty())
        return false;
    // The old slot is emptied before the new one is filled, so a path never has two numbers.
    // Assigning a path the number it already has clears and refills the same slot.
    if (const int old = find(path))
        paths_[size_t(old)].clear();
    paths_[size_t(n)] = path;
    QString error;
    if (!save_now(&error))
        qWarning().noquote() << error;
    return true;
}

void ComPortAliases::clear()
{
    for (QString &p : paths_)
        p.clear();
}

void ComPortAliases::load(const IniFile &ini)
{
    clear();
    for (const QString &key : ini.keys(ports_section)) {
        const int n = number_of_key(key);
        const QString path = ini.read_string(ports_section, key, QString());
        // For a path listed twice, the key that comes first in the file wins, whatever its number.
        if (n == 0 || path.isEmpty() || find(path) != 0)
            continue;
        paths_[size_t(n)] = path;
    }
}

void ComPortAliases::store(IniFile &ini) const
{
    for (int n = first_number; n <= last_number; ++n) {
        const QString key = QStringLiteral("COM") + QString::number(n);
        // A number given up (its path moved to another) must not read back
        // as the path's first number.
        if (paths_[size_t(n)].isEmpty())
            ini.delete_key(ports_section, key);
        else
            ini.write_string(ports_section, key, paths_[size_t(n)]);
    }
}

bool ComPortAliases::save_now(QString *error) const
{
    if (file_.isEmpty())
        return true;
    // The file is read afresh, so other settings changed on disk since load are written back as
    // they are now.
    IniFile ini(file_);
    store(ini);
    return ini.save(error);
}

ComPortAliases &ComPortAliases::station()
{
    static ComPortAliases table = [] {
        ComPortAliases t;
        const QString file = settings_file_path();
        t.load(IniFile(file));
        t.attach_file(file);
        return t;
    }();
    return table;
}
