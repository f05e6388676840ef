// The Q-DAS export of the results grid: part data and texts typed in by the
// operator, grid cells from the sensor's results, written as .DFQ or as
// .DFD with .DFX into a sub-folder named after the part number.
#include "exports/qdas/qdas_export.h"
#include "fuzz_input.h"

#include <QDir>
#include <cstdlib>

namespace {

// Fields separated by a zero byte; missing ones are empty.
struct Fields {
    QList<QByteArray> parts;
    qsizetype next = 0;
    QString take() { return next < parts.size() ? QString::fromUtf8(parts[next++]) : QString(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int choice = fuzz::take_choice(input, 256);
    const int selection = fuzz::take_choice(input, 256) | fuzz::take_choice(input, 64) << 8;
    Fields f{input.split('\0')};

    QdasHeader header;
    for (QString *text : {&header.part_number, &header.part_name, &header.comment, &header.company,
                          &header.sensor_type, &header.serial, &header.window1_min, &header.window1_max,
                          &header.unit_string, &header.ext_unit_string, &header.batch})
        *text = f.take();
    header.ext_digits = choice >> 4;
    for (size_t i = 0; i < qdas_characteristics.size(); ++i)
        header.selection.*qdas_characteristics[i].flag = (selection >> i) & 1;

    ResultsTable table;
    for (int r = 0; r < 2 && f.next < f.parts.size(); ++r) {
        ResultRow row;
        for (QString &cell : row)
            cell = f.take();
        table.append(row, 45356.5);
    }
    if (choice & 4)
        table.invalidate_rows(0, 0);

    // The export folder lies two levels inside the private folder, so a part
    // number that climbed out of it would still be caught here.
    const QString root = QDir(fuzz::private_folder()).filePath(QStringLiteral("qdas"));
    Tform_qs qs;
    qs.qs_path = QDir(root).filePath(QStringLiteral("out"));
    qs.qs_comment = choice & 1;
    qs.qs_format = (choice >> 1) & 1;
    QDir().mkpath(qs.qs_path);
    const Tform_qs::Outcome out = qs.export_values(header, table);
    if (out.kind == Tform_qs::Outcome::Kind::exported) {
        const QString folder = qs.qs_comment > 0 ? QDir(qs.qs_path).filePath(header.part_number) : qs.qs_path;
        const QFileInfo file(QDir(folder).filePath(out.file_name));
        const QString expected_parent = qs.qs_comment > 0 ? QDir(qs.qs_path).canonicalPath() : QDir(root).canonicalPath();
        if (!file.exists() || QFileInfo(file.canonicalPath()).canonicalPath() != expected_parent)
            std::abort();
    }
    if (QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) != QStringList{QStringLiteral("out")})
        std::abort();
    QDir(root).removeRecursively();
    return 0;
}
