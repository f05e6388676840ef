#pragma once

#include <QString>
#include <array>

class IniFile;

// The station names serial ports COM1..COM99 as the sensor's tools and the
// settings always have. On platforms whose ports are device paths this table
// gives each device path a lasting number: a device seen for the first time
// gets the lowest free number, and keeps it across runs. The table lives in
// the settings file, section "ports", one key per number: COM<n>=<device path>.
// Used on the window thread only.
class ComPortAliases {
public:
    static constexpr int first_number = 1;
    static constexpr int last_number = 99;

    // The number of `path`, assigning the lowest free one when the path is
    // new (and saving the table at once when a file is attached, so the
    // number holds even if the station does not close normally).
    // 0 when the path is empty or every number is taken.
    int number_for(const QString &path);
    // The number of `path` when it has one, else 0; never assigns.
    int find(const QString &path) const;
    // The device path of COM<n>; empty when the number is unassigned or out of range.
    QString path_for(int n) const;
    // Gives `path` the number `n` (the path leaves a number it had, and a path
    // that held `n` loses it). False when `n` is out of range or `path` empty.
    // Saves at once when a file is attached.
    bool assign(int n, const QString &path);
    // Forgets every number (not saved until save_now or store).
    void clear();

    // Replaces the table with the section "ports" of `ini`. Keys other than
    // COM1..COM99, empty paths and a second number for a path are ignored.
    void load(const IniFile &ini);
    // Writes every assigned number into section "ports" (other keys untouched).
    void store(IniFile &ini) const;

    // The settings file the table saves to; empty for a table kept in memory.
    void attach_file(const QString &settings_file) { file_ = settings_file; }
    const QString &attached_file() const { return file_; }
    // Writes the table into the attached settings file now (every other key
    // of the file stays as it is). True without a file.
    bool save_now(QString *error = nullptr) const;

    // The station's table: attached to settings_file_path() and loaded from
    // it on first use.
    static ComPortAliases &station();

private:
    std::array<QString, last_number + 1> paths_{}; // index = COM number; 0 unused
    QString file_;
};
