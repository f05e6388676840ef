/*
 * Maps COM numbers to device paths in a table where an empty string marks a free number. Looking
 * up a path scans from the lowest number up, and number_for and assign both keep a path under one
 * number at most. station() hands out the single table that the serial port code shares.
 */
#include "core/com_port_aliases.h"

// In-memory table until the settings file carries the "ports" section; the
// numbering rule (lowest free number, kept for the run) is the same.

int ComPortAliases::find(const QString &path) const
{
    // Free slots hold empty strings, so an empty path would match the first of them.
    if (path.isEmpty())
        return 0;
    for (int n = first_number; n <= last_number; ++n)
        if (paths_[size_t(n)] == path)
            return n;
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
    // The path gives up its old number before taking n. Clearing first also makes reassigning the
    // same number work, since the slot is then filled again. Another path that held n is
    // overwritten and loses its number.
    if (const int old = find(path))
        paths_[size_t(old)].clear();
    paths_[size_t(n)] = path;
    return true;
}

void ComPortAliases::clear()
{
    for (QString &p : paths_)
        p.clear();
}

void ComPortAliases::load(const IniFile &) {}
void ComPortAliases::store(IniFile &) const {}
bool ComPortAliases::save_now(QString *) const { return true; }

ComPortAliases &ComPortAliases::station()
{
    static ComPortAliases table;
    return table;
}
