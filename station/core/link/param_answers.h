#pragma once

#include "core/link/param_tables.h"

#include <QByteArrayView>

// Decodes a parameter ("PG") or calibration ("CG") answer into its table:
//   chars 4-7 the number (4 hex digits), then by number
//   0x00FF        a run of 4-hex-digit numbers: the implemented entries
//   0x00..0xEF    value, minimum, maximum: 8 hex digits each, two's complement
//   0xF0..0xFE    the text, unchanged, up to the checksum
// followed by two checksum characters (not checked) and ETX.
// An answer whose number or value fields are garbled changes nothing: a
// line fault must not overwrite an entry with 0. In the list a garbled group
// reads as number 0 and costs only the entry it named, not the whole table.
struct ParamAnswerOutcome {
    bool changed = false;     // the table took the answer
    int damaged_groups = 0;   // list groups that were no number
};
ParamAnswerOutcome parse_param_answer(ParamTable &table, QByteArrayView frame);
