// The name of an automatic export: the date format from the settings file and
// the scan code, part number and batch (scanned or typed in), as the results
// and graph exports put them together.
#include "core/platform/plain_file_name.h"
#include "exports/export_file_names.h"
#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Format, scan code, part number and batch, separated by zero bytes.
    const QList<QByteArray> parts = fuzz::bytes(data, size).split('\0');
    const auto part = [&](int i) { return i < parts.size() ? QString::fromUtf8(parts[i]) : QString(); };
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
    const QString date = format_date_time(part(0), when);
    const std::optional<QString> name = automatic_export_name(part(1), part(2), part(3), date);
    if (!name)
        return 0;
    // Whatever was scanned, the export stays in its folder.
    if (!is_plain_file_name(*name))
        std::abort();
    const QString folder = fuzz::private_folder();
    if (QFileInfo(unique_export_path(folder, *name, QStringLiteral(".xlsx"), {QStringLiteral(".pdf")})).absolutePath() !=
        QFileInfo(folder).absoluteFilePath())
        std::abort();
    return 0;
}
