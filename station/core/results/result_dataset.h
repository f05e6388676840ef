#pragma once

#include "core/results/database_results.h"
#include "core/values/units.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// Columns of the results grid.
constexpr int results_column_count = 46;
constexpr int DATECOL = 44;
constexpr int VALIDCOL = 45;
using ResultRow = std::array<QString, results_column_count>;

// What the station knows besides the frame when it shows a result.
struct ResultContext {
    TorqueScale *scale = nullptr;
    int unit_type = unit_type_torque;
    QString angle_unit_string;
    int angle_parameter_value = 0; // calibration parameter 4
    bool external_angle = false;
    double external_angle_value = 0;
    QString ext_tf = QStringLiteral("T");
    double ext_unit_factor = 1;
    int ext_digits = 0;
    QString ext_unit_string = QStringLiteral("Nm");
    QString scan_code_label; // xlb_scancode
};

// The result code of a grid row's column 9 ("0x" + the frame's four hex
// digits). An empty cell (the empty row of a cleared grid) reads 0; any other
// text that is not "0x" and exactly four hex digits is unreadable (nullopt),
// and an unreadable code is never taken for 0, which means OK.
std::optional<int> read_result_code(const QString &code_text);

// One SO..SI result dataset decoded: the database record and the texts of
// grid columns 3 to 20.
struct ResultDataset {
    bool is_result = false; // SO first and kind letter "A"
    database_results_type record;
    QString result_code_text; // "0x" + the frame's four hex characters
    // False when the code field is short or not four hex digits: the result
    // is then shown and stored as invalid, and its record carries code -1.
    bool result_code_readable = false;
    std::array<QString, 18> value_texts; // grid columns 3..20
};

ResultDataset parse_result_frame(const QByteArray &frame, const ResultContext &ctx);
