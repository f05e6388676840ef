// A firmware page file (.vq1 or .vq2 by the first byte).
#include "core/page_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const PageFileKind kind = fuzz::take_choice(input, 2) ? PageFileKind::Vq2 : PageFileKind::Vq1;
    parse_page_file(input, kind, QStringLiteral("update"));
    return 0;
}
