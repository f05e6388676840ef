#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace brisvane_test {

// Every caption under `root` that is shown and does not fit its control:
// buttons, check boxes, labels, group box titles, tab titles and grid
// headers, measured with the control's own font. One line each, as
// "object name: \"text\" needs N px, has M px".
QStringList clipped_captions(QWidget *root);

} // namespace brisvane_test
