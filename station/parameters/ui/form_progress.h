#pragma once

#include "parameters/ui/station_dialog.h"

#include <QProgressBar>

// The progress bar with the station's text: the share done, rounded to a
// whole percentage ("%.0f%%"); Qt's own "%p" truncates.
class StationProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
    QString text() const override;
};

// Progress window of long operations (connect sequence, firmware update,
// graph file writing). The caller sets the bar's range and position and shows
// or closes the window; the window itself does nothing on show.
class Tform_progress : public StationDialog {
    Q_OBJECT
public:
    explicit Tform_progress(QWidget *parent = nullptr);

    StationProgressBar *Progressbar1 = nullptr;

    // The bar's text: the share done as a whole percentage ("%.0f%%").
    static QString progress_text(int minimum, int maximum, int position);
};
