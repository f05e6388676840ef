#pragma once

#include <QByteArrayView>
#include <QObject>

// Link events that more than one part of the station listens to. Each part
// connects with itself as the context object, so its connection ends with it
// and no part has to chain the one set before it.
class LinkEvents : public QObject {
    Q_OBJECT
signals:
    // The sensor acknowledged a reset: min/max/average cleared.
    void reset_acknowledged();
    // A curve sample's end byte (BS) was cut from a buffer, whether or not
    // its frame is whole: the external angle encoder is read up to here
    // before the sample is decoded.
    void graph_sample_end();
    // One curve sample frame, ACK through BS; the view is valid only while
    // the signal runs.
    void graph_sample(QByteArrayView frame);
};
