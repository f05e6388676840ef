#pragma once

#include "exports/qdas/qdas_file.h"

#include <QString>

// The Q-DAS export of the results grid: a numbered ".DFQ" file, or a ".DFD"
// header file with a ".DFX" value file of the same number, in the export
// folder or in a sub-folder named after the part number.
class Tform_qs {
public:
    // The QS settings.
    QString qs_path;
    int qs_comment = 1; // above 0: sub-folder of the part number
    int qs_format = 0;  // 0: .DFQ; else .DFD and .DFX

    struct Outcome {
        enum class Kind { no_data, invalid_part_number, failed, exported } kind = Kind::failed;
        QString file_name; // exported: the file created first, without folder
        QString detail;    // failed: what went wrong
    };
    // Writes the files; the caller shows the message of the outcome.
    Outcome export_values(const QdasHeader &header, const ResultsTable &table) const;

    // The highest number among the export's own files in `folder` (eight or
    // more digits and .DFQ, .DFD or .DFX in any case); 0 when there is none.
    // Numbers beyond the largest file number are not counted.
    static int search_filename(const QString &folder);
    // A part number that may name the sub-folder.
    static bool valid_part_number(const QString &part_number);
};
