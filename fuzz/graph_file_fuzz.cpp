// A graph file (.kqg) opened into the reference curve, connected or not and
// as a torque or force station, as the open command does.
#include "core/curves/chart_series.h"
#include "core/curves/graph_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int choice = fuzz::take_choice(input, 4);
    const GraphFileRead read = parse_graph_file(input);
    CurveChart chart;
    GraphOpenState state;
    state.connected = choice & 1;
    state.unit_type = choice >> 1;
    open_graph_file(chart, SeriesSet::reference, read, state);
    return 0;
}
