#pragma once

#include <functional>

class QString;
class QWidget;
class Station;
class Tform_error;
struct MainWindowControls;
struct StationSettings;

// What the export windows read when they export, handed to them by the
// window shell when it makes them: the settings (templates, folders,
// questions, PDF), the station's results and curves, the main window's
// sensor labels and part-data edits and the unit and tolerance state the
// window keeps. References: each export reads the values of that moment.
struct ExportSources {
    StationSettings &settings;
    const Station &station;                 // results table, curve chart, units of the channels
    const MainWindowControls &main_window;  // sensor labels, part-data edits
    QWidget *notice_owner;                  // the main window: owner of the unattended notices
    const QString &scan_code;               // part number set from outside
    const QString &unit_string;             // the selected unit and its factor per N·m or N
    const double &unit_factor;
    const int &export_set_count;            // curves in the curve export set
    const double &target1, &deviation1, &target2, &deviation2; // tolerance windows
    // The "please wait" window of the graph export; null when there is none.
    std::function<Tform_error *()> banner;
};
