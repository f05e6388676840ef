#pragma once

#include "core/platform/clock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// What a request of the data-exchange folder may ask of the station. The
// main window implements it; each call does what the matching button or
// edit would do (and nothing when that control is disabled).
class DataExchangeTarget {
public:
    virtual ~DataExchangeTarget() = default;
    // Sensor parameter `number` := raw `value`; the target checks that the
    // entry is implemented, the value within its limits and the operator's
    // access level allows editing parameters.
    virtual void request_parameter(int number, int32_t value) = 0;
    virtual void set_part_number(const QString &text) = 0;
    virtual void set_batch(const QString &text) = 0;
    virtual void set_part_name(const QString &text) = 0;
    virtual void set_comment(const QString &text) = 0;
    virtual void register_value_receiver(uint32_t handle) = 0;
    virtual void register_graph_receiver(uint32_t handle) = 0;
    virtual void graph_recording(bool start) = 0;
    virtual void results_recording(bool start) = 0;
    virtual void export_results_automatically() = 0;
    virtual void clear_results_and_long_term_file() = 0;
    virtual void request_zero() = 0;
    virtual void request_reset() = 0;
    virtual void refresh_parameter_pages() = 0;

    // Digital inputs waiting to be sent and the outputs of the last record.
    virtual int digital_in_changed() const = 0;
    virtual void set_digital_in_changed(int bits) = 0;
    virtual int digital_out() const = 0;
};

// The data-exchange folder: other programs drop "kq_param.kqa" (requests,
// deleted once served) and "kq_din_trig.kqt" (digital inputs, answered with
// "kq_dout_trig.kqt"). The folder is served while a sensor is connected,
// every 11th transmitter step.
class DataExchangeService {
public:
    explicit DataExchangeService(const Clock &clock = steady_clock()) : clock_(&clock) {}
    void set_clock(const Clock &clock) { clock_ = &clock; }

    // Counts transmitter steps; true on the call that should run a pass.
    bool count_step();
    void pass(const QString &folder, DataExchangeTarget &target);

    // One request line carried out (exposed for tests and tools).
    static void carry_out_line(const QByteArray &line, DataExchangeTarget &target);

    // Why the last pass did nothing or what it could not write, for the
    // status bar; empty when it ran in full.
    QString refusal() const { return refusal_; }

    static constexpr qint64 max_request_size = 1 << 20;
    static constexpr int settle_ms = 200;

private:
    bool folder_is_safe(const QString &folder);
    void serve_inputs(const QString &folder, DataExchangeTarget &target);
    void serve_requests(const QString &folder, DataExchangeTarget &target);

    const Clock *clock_;
    int step_counter_ = 0;
    QString refusal_;
    // A request file is taken once its size and time stamp stayed unchanged
    // for settle_ms: the writer may still be busy with it.
    struct Seen {
        qint64 size = -1;
        qint64 mtime_ns = -1;
        int64_t since_ms = 0;
    };
    std::optional<Seen> seen_;
};

// Leading number of a text (decimal, or hex after "$"/"0x"); reading stops at
// the first character that does not belong to it; nothing gives 0.
int32_t leading_int(const QByteArray &text);
