#include "parameters/ui/form_progress.h"

#include <QProgressBar>
#include <QVBoxLayout>

Tform_progress::Tform_progress(QWidget *parent)
    : StationDialog(QStringLiteral("form_progress"), NoTitleButtons | IgnoreEscape | CentreOnMain, parent)
{
    setWindowTitle(QStringLiteral("Progress"));
    auto *layout = new QVBoxLayout(this);
    Progressbar1 = new StationProgressBar(this);
    Progressbar1->setObjectName(QStringLiteral("Progressbar1"));
    Progressbar1->setTextVisible(true);
    Progressbar1->setAlignment(Qt::AlignCenter);
    Progressbar1->setStyleSheet(QStringLiteral("QProgressBar { background: #C0C0C0; border: 1px solid #808080; }"
                                               "QProgressBar::chunk { background: #00C000; }"));
    layout->addWidget(Progressbar1);
    setFixedSize(360, 60);
}

QString Tform_progress::progress_text(int minimum, int maximum, int position)
{
    // An empty range has no share to show; it reads as nothing done.
    const double span = double(maximum) - double(minimum);
    const double percent = span > 0 ? (double(position) - double(minimum)) * 100.0 / span : 0.0;
    return QString::asprintf("%.0f%%", percent);
}

QString StationProgressBar::text() const
{
    // A bar not yet given a position (Qt keeps it below the minimum) shows no text.
    if (value() < minimum())
        return {};
    return Tform_progress::progress_text(minimum(), maximum(), value());
}
