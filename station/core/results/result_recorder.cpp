/*
 * Builds the complete grid row for a result and adds it to the table when recording is on and
 * there is room. The row is filled before that decision, so a caller can still write it to a file
 * when the grid takes none. Sensor results are also paired with the tool controller, restored ones
 * are not.
 */
#include "core/results/result_recorder.h"

#include "core/results/grid_time_text.h"

ResultRecorder::Outcome ResultRecorder::parse_result_dataset(const QByteArray &frame, bool set_valid,
                                                             double manual_date, const ResultContext &ctx,
                                                             const PartData &part, Source source)
{
    Outcome out;
    out.dataset = parse_result_frame(frame, ctx);
    out.is_result = out.dataset.is_result;
    if (!out.is_result)
        return out;
    out.date_time = manual_date;

    ResultRow &row = out.row;
    const QDateTime when = from_date_time_value(out.date_time);
    row[1] = when.toString(QStringLiteral("yyyy-MM-dd"));
    row[2] = grid_time_text(when.time());
    for (size_t i = 0; i < out.dataset.value_texts.size(); ++i)
        row[3 + i] = out.dataset.value_texts[i];
    row[21] = part.partno;
    row[22] = part.partname;
    row[23] = part.batch;
    row[24] = part.comment;
    row[DATECOL] = get_hex_datetime(out.date_time);
    const bool valid = set_valid && out.dataset.result_code_readable;
    row[VALIDCOL] = valid ? QStringLiteral("1") : QStringLiteral("0");

    if (!results_on || table.result_count() >= ResultsTable::max_rows) {
        // Recording being on leaves a full table as the only reason to be here.
        out.grid_full = results_on;
        if (source == Source::sensor)
            tool_controller.result_without_row();
        return out;
    }
    // Must come before the append, so that the columns filled by the tool controller are in the
    // stored row.
    if (source == Source::sensor)
        tool_controller.attach(out.date_time, row);
    table.append(row, out.date_time);
    out.row = table.row(table.result_count() - 1);
    out.row_added = true;
    return out;
}
