// A spreadsheet template (.xlsx/.xlsm) as the report engine opens it: the
// zip package, then the workbook's parts and sheets.
#include "exports/report/workbook_structure.h"
#include "exports/report/xlsx_package.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    report::XlsxPackage package;
    QString error;
    if (!package.read_bytes(fuzz::bytes(data, size), QStringLiteral("template.xlsx"), error))
        return 0;
    report::WorkbookStructure workbook;
    workbook.load(package, QStringLiteral("template.xlsx"), error);
    return 0;
}
