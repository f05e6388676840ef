#pragma once

#include <QObject>

// Link events that more than one part of the station listens to. Each part
// connects with itself as the context object, so its connection ends with it
// and no part has to chain the one set before it.
class LinkEvents : public QObject {
    Q_OBJECT
signals:
    // The sensor acknowledged a reset: min/max/average cleared.
    void reset_acknowledged();
};
