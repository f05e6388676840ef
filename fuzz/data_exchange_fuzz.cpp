// Request and input files that other programs drop into the data-exchange
// folder, served as the station's pass does (seen, settled, claimed, read).
#include "core/exchange/data_exchange.h"
#include "core/platform/clock.h"
#include "fuzz_input.h"

namespace {
// Ignores the requests made of it and remembers only the digital-in bits, so a later read returns
// what was last set. The digital outputs read as a constant.
class Station : public DataExchangeTarget {
public:
    void request_parameter(int, int32_t) override {}
    void set_part_number(const QString &) override {}
    void set_batch(const QString &) override {}
    void set_part_name(const QString &) override {}
    void set_comment(const QString &) override {}
    void register_value_receiver(uint32_t) override {}
    void register_graph_receiver(uint32_t) override {}
    void graph_recording(bool) override {}
    void results_recording(bool) override {}
    void export_results_automatically() override {}
    void clear_results_and_long_term_file() override {}
    void request_zero() override {}
    void request_reset() override {}
    void refresh_parameter_pages() override {}
    int digital_in_changed() const override { return bits_; }
    void set_digital_in_changed(int bits) override { bits_ = bits; }
    int digital_out() const override { return 0x5A; }
    int bits_ = 0;
};
} // namespace

// Writes the same bytes as both files, so one input exercises both readers. Each call truncates
// the files, so nothing of an earlier input's content is left in them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::write_file(QStringLiteral("kq_param.kqa"), input);
    fuzz::write_file(QStringLiteral("kq_din_trig.kqt"), input);
    ManualClock clock;
    DataExchangeService service(clock);
    Station station;
    service.pass(fuzz::private_folder(), station);
    // Moves the manual clock one millisecond past the settle time, so the second pass finds the
    // files old enough without any real waiting.
    clock.advance(DataExchangeService::settle_ms + 1);
    service.pass(fuzz::private_folder(), station);
    return 0;
}
