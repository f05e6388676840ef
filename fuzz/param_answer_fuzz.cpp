// PG and CG answers: the list of implemented parameters, numeric entries and
// text entries, into a parameter table.
#include "core/link/param_answers.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ParamTable table{};
    parse_param_answer(table, fuzz::bytes(data, size));
    return 0;
}
