// Number texts from frames, files and edit fields (str2int, str2float).
#include "core/number_conversions.h"
#include "fuzz_input.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    str2int(text);
    str2float(text);
    try_str2int(text);
    try_str2float(text);
    const QString wide = QString::fromLatin1(text.data(), qsizetype(text.size()));
    str2int(wide);
    str2float(wide);
    return 0;
}
