// Bytes from the sensor's command line (serial or TCP), split into frames and
// decoded as the station's receive step does: answers, display frames, curve
// samples and result datasets. The first byte sets the read size, so frames
// also arrive cut across reads.
#include "core/curves/sample_frame.h"
#include "core/link/sensor_link.h"
#include "core/results/result_dataset.h"
#include "core/values/status_record.h"
#include "core/values/units.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int read_size = 1 + fuzz::take_choice(input, 256);

    static TorqueScale scale;
    ResultContext ctx;
    ctx.scale = &scale;
    SensorLink link;
    QObject::connect(&link.events, &LinkEvents::status_record,
                     [](QByteArrayView frame) { decode_status_record(frame.toByteArray()); });
    QObject::connect(&link.events, &LinkEvents::graph_sample,
                     [](QByteArrayView frame) { decode_sample_frame(frame.toByteArray()); });
    QObject::connect(&link.events, &LinkEvents::result_dataset,
                     [&](QByteArrayView frame) { parse_result_frame(frame.toByteArray(), ctx); });

    QByteArray buffer;
    for (qsizetype at = 0; at < input.size(); at += read_size) {
        buffer += input.mid(at, read_size);
        link.parse_buffer(buffer);
    }
    return 0;
}
