#pragma once

#include "exports/report/report_value.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class ResultsTable;

// One exported row of the results grid as a template sees it in the table
// "ExportValues": 45 values, read by field name.
class ResultsExportRow {
public:
    static constexpr int field_count = 45;
    static const QStringList &field_names();
    report::Value value(int field) const { return values[size_t(field)]; }

    std::array<report::Value, field_count> values;
};

struct ResultsExportRows {
    enum class Failure {
        none,
        cell_not_converted, // a date, time, torque, angle or result cell is no value
        nothing_to_export,  // no row holds a result, or every one is invalidated and left out
    };
    Failure failure = Failure::none;
    int bad_row = -1;    // grid row (from 1) and column of a cell that did not convert
    int bad_column = -1;
    std::vector<ResultsExportRow> rows;

    bool ok() const { return failure == Failure::none; }
};

// Builds the exported rows from the grid's data rows, numbered from 1 in
// export order. Invalidated rows are left out unless `export_invalidated`.
ResultsExportRows build_results_export_rows(const ResultsTable &table, bool export_invalidated);
