#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What the command line asks of vqboot.
struct BootCommandLine {
    bool debug_mode = false;          // "-d": log pane
    bool autostart = false;           // the run starts by itself once the window is shown
    bool autoprogram = false;         // no file dialog, unlimited wait, close after success
    bool through_controller = false;  // "-t": "Through Controller" ticked
    QString autoprogram_filename;     // the page file named after "-a", "-p" or "-t"
    bool update_requested = false;    // "-a", "-p" or "-t" was given: a caller waits for an update
    bool named_file_missing = false;  // a file argument was not found (automatic modes off)
};

// Finds the page file a name stands for (empty when there is none).
using PageFileResolver = std::function<QString(const QString &name)>;

// `arguments` without the program name. Switches are matched exactly; the
// argument after "-a", "-p" or "-t" (any case) is tested as a file name.
BootCommandLine parse_boot_command_line(const QStringList &arguments, const PageFileResolver &resolve);
