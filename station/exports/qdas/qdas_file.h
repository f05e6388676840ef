#pragma once

#include "core/results/results_table.h"
#include "core/settings/qs_config.h"

#include <QByteArray>
#include <QString>

// The texts of the Q-DAS ASCII transfer format the export writes: K-field
// header lines and value lines, one byte per character (Windows-1252), every
// line ending in CR LF.

// What the export takes from the station besides the grid's rows.
struct QdasHeader {
    QString part_number;  // K1001
    QString part_name;    // K1002
    QString comment;      // K1900
    QString company;      // K1022, the about box's company line
    QString sensor_type;  // K1202 with the serial number
    QString serial;
    QString window1_min;  // K2110 of the maximum torque, in the selected unit
    QString window1_max;  // K2111
    QString unit_string;  // K2142 of the torque characteristics
    QString ext_unit_string;
    int ext_digits = 3;
    QString batch;        // of every value line
    qs_config_t selection;
};

// The characteristic's place in the grid and its header texts.
struct QdasCharacteristic {
    int32_t qs_config_t::*flag;
    const char *description; // K2002
    int column;              // results grid column
    enum class Kind { torque, angle, speed, power, external } kind;
};
extern const std::array<QdasCharacteristic, 14> qdas_characteristics;

// Every "," replaced by ".".
QString replace_comma(QString text);
// Control characters (which would end a field or a record) become blanks.
QString qdas_plain_text(const QString &text);
// Decimals of the torque characteristics: those of the first result's
// maximum torque as the grid shows it.
int qdas_torque_decimals(const ResultsTable &table);

QByteArray qdas_header_lines(const QdasHeader &header, const ResultsTable &table);
// One line per grid row. An invalidated row marks each value with the
// attribute 129 (an invalid value: shown, but excluded from evaluation).
QByteArray qdas_value_lines(const QdasHeader &header, const ResultsTable &table);
