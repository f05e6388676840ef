#pragma once

#include "core/link/firmware_identity.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

// What the link tells the rest of the station. Each listener connects with
// itself as the context object, so its connection ends with it and no part
// has to chain the one set before it. Frame views are valid only while the
// signal runs.
class LinkEvents : public QObject {
    Q_OBJECT
signals:
    // Answers.
    void serial_number(const QString &serial);        // "SG" answer, the 12 characters
    void firmware(const FirmwareIdentity &identity);  // "VG"/"WG" answer
    void status_record(QByteArrayView frame);         // "R" answer, the whole frame
    // Display frames from the sensor.
    void close_message_box();                        // ENQ "C"
    void scanned_code(const QString &text);          // ENQ "S" text, CR/LF trimmed
    // Frame kinds other parsers own.
    void result_dataset(QByteArrayView frame);        // SO .. SI
    // Connect sequence.
    void sequence_started();                                       // show the progress dialog
    void parameter_listed(char table, int number, bool implemented); // 'P' or 'C'
    void list_damaged(char table, int damaged_groups);             // PG00FF/CG00FF answer had bad groups
    void reads_planned(int reads);                                 // progress maximum
    void read_done();                                              // advance the progress bar
    void sequence_finished();                                      // actions after connecting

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
