/*
 * Plays the sensor's side of the command protocol. CommandSplitter::feed cuts the incoming bytes
 * into whole frames; SensorModel::handle takes one frame and returns a Reaction holding the answer
 * or another effect, such as a reset or new stream ports. Commands that pass the checksum test go
 * on to handle_command, which works on the live values and the two parameter tables. Nothing is
 * sent from here, so the caller has to act on the Reaction.
 */
#include "sim_model.h"

#include <cctype>

namespace sensor_sim {

namespace {

bool parse_hex(const QByteArray &text, int64_t &out)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 16);
    // toULongLong would also accept surrounding blanks or a "0x" prefix; the fields are bare
    // digits, so the characters are checked as well.
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    out = static_cast<int64_t>(v);
    return ok;
}

bool is_start(char c) { return c == STX || c == SOH || c == ENQ; }

char end_of(char start)
{
    switch (start) {
    case STX: return ETX;
    case SOH: return EOT;
    default: return BEL;
    }
}

} // namespace

// A frame may arrive in pieces, since pending_ keeps the unfinished part between calls. Whenever
// pending_ is not empty, it begins with a start byte.
QList<QByteArray> CommandSplitter::feed(const QByteArray &bytes)
{
    QList<QByteArray> frames;
    for (char c : bytes) {
        if (is_start(c)) {
            // A start byte inside a frame abandons that frame and begins anew: after STX, "R", STX
            // the first two bytes count as dropped.
            dropped_ += int(pending_.size());
            pending_ = QByteArray(1, c);
        } else if (pending_.isEmpty()) {
            ++dropped_;
        } else {
            pending_ += c;
            // The end byte must match the start: ETX closes only an STX frame and is plain data
            // after SOH or ENQ.
            if (c == end_of(pending_.front())) {
                frames.append(pending_);
                pending_.clear();
            }
        }
    }
    return frames;
}

SensorModel::SensorModel() { load_default_tables(); }

void SensorModel::load_default_tables()
{
    params = {};
    calib = {};
    auto set = [](ParamTable &t, int n, int32_t v, int32_t lo = 0, int32_t hi = 65535) {
        t[size_t(n)] = SimParam{true, v, lo, hi, {}};
    };
    auto set_text = [](ParamTable &t, int n, const QByteArray &text) {
        t[size_t(n)] = SimParam{true, 0, 0, 0, text.leftJustified(16, ' ')};
    };
    // Sensor parameters: trigger, windows, angle limits, filters, modes, LAN.
    set(params, 0x00, 800, 0, 32000);
    set(params, 0x01, 5, 0, 100);
    set(params, 0x02, 1, 0, 7);
    set(params, 0x03, 14000, 0, 32000);
    set(params, 0x04, 18000, 0, 32000);
    set(params, 0x05, 0, 0, 32000);
    set(params, 0x06, 32000, 0, 32000);
    set(params, 0x07, 1600, 0, 32000);
    set(params, 0x08, 300, -36000, 36000);
    set(params, 0x09, 7200, -36000, 36000);
    set(params, 0x0A, 0, 0, 30000);
    set(params, 0x0B, 0, 0, 32000);
    for (int n = 0x10; n <= 0x19; ++n)
        set(params, n, 0, 0, 17);
    // One byte per entry: all twelve fill 0x20 to 0x2B, and the first four are used again at 0x30
    // and 0x40.
    const int ip[] = {192, 168, 1, 250, 255, 255, 255, 0, 192, 168, 1, 1};
    for (int i = 0; i < 12; ++i)
        set(params, 0x20 + i, ip[i], 0, 255);
    set(params, 0x2C, 10001, 0, 65535);
    for (int i = 0; i < 4; ++i) {
        set(params, 0x30 + i, ip[i], 0, 255);
        set(params, 0x40 + i, ip[i], 0, 255);
    }
    set(params, 0x34, 9000, 0, 65535);
    set(params, 0x44, 9001, 0, 65535);
    // Calibration: gain, offsets, encoder, range 50 * 10^0 N·m, sensor type.
    set(calib, 0x00, 2800, 0, 65535);
    set(calib, 0x01, 2790, 0, 65535);
    set(calib, 0x02, 0x8000, 0, 0xFFFFFF);
    set(calib, 0x03, 2000, 0, 0xFFFFFF);
    set(calib, 0x04, 1440, 0, 65535);
    set(calib, 0x05, 50, 1, 65535);
    set(calib, 0x06, 128, 120, 136);
    set(calib, 0x07, 0, 0, 8);
    set(calib, 0x08, 120, 0, 255);
    set(calib, 0x09, 0, 0, 1);
    set(calib, 0x0A, 0, 0, 1);
    set(calib, 0x0B, 32768, 0, 65535);
    set(calib, 0x0C, 0, -10000, 10000);
    set(calib, 0x0E, 0, 0, 1);
    set_text(calib, 0xF0, "SIM-TT 50Nm");
    // Copies the serial as it is now; a later change of serial does not reach this entry by
    // itself.
    set_text(calib, 0xF1, serial);
}

void SensorModel::restart()
{
    // The tables and the current torque, angle and speed survive a restart.
    live.error_code = 0;
    live.result_word = 0;
    live.peak = live.minimum = live.average = 0;
}

Reaction SensorModel::handle(const QByteArray &frame)
{
    Reaction r;
    if (frame.size() < 2)
        return r;
    const char start = frame.front();
    const QByteArray inner = frame.mid(1, frame.size() - 2);
    if (start == ENQ) {
        last_display_ = inner;
        r.counts_as_command = false;
        return r;
    }
    if (start == SOH) {
        r.counts_as_command = false;
        // SP + graph port (4 hex) + results port (4 hex).
        int64_t g = 0, res = 0;
        // For example, "SP23282329" gives ports 9000 and 9001; a frame of another shape sets
        // nothing.
        if (inner.startsWith("SP") && inner.size() == 10 && parse_hex(inner.mid(2, 4), g) && parse_hex(inner.mid(6, 4), res))
            r.stream_ports = std::make_pair(int(g), int(res));
        return r;
    }
    // STX: the two handshake frames carry "00" in place of their checksum.
    if (inner == "SG00") {
        r.answer = answer_frame("SG" + text_field(serial, 12));
        return r;
    }
    // Must be matched before the checksum test: the real sum of "XX" is "B0", so "XX00" would be
    // dropped there. No answer is set, only the reset flag.
    if (inner == "XX00") {
        r.reset = true;
        restart();
        return r;
    }
    // A command needs at least one character besides its two checksum digits; a shorter one counts
    // as a checksum error even with verify_checksums off.
    if (inner.size() < 3) {
        ++checksum_errors_;
        return r;
    }
    const QByteArray text = inner.left(inner.size() - 2);
    if (verify_checksums && inner.right(2) != checksum_text(text)) {
        ++checksum_errors_;
        return r; // a real sensor drops a damaged command; the station retries
    }
    r.answer = handle_command(text);
    return r;
}

QByteArray SensorModel::table_get(const ParamTable &table, const char *letters, const QByteArray &number_text) const
{
    int64_t n = 0;
    if (!parse_hex(number_text, n) || n > 0xFF)
        return answer_frame("N");
    const QByteArray head = QByteArray(letters) + hex_field(n, 4);
    // 0xFF is not an entry but asks for the list of implemented ones, 4 digits each, so the loop
    // stops at 254.
    if (n == 0xFF) {
        QByteArray list;
        for (int i = 0; i < 255; ++i)
            if (table[size_t(i)].implemented)
                list += hex_field(i, 4);
        return answer_frame(head + list);
    }
    const SimParam &p = table[size_t(n)];
    if (n >= 0xF0)
        return answer_frame(head + text_field(p.text, 16));
    // Default parameter 3 reads as "PG0003", then "000036B0", "00000000" and "00007D00" for 14000,
    // 0 and 32000.
    return answer_frame(head + hex_field(p.value, 8) + hex_field(p.min, 8) + hex_field(p.max, 8));
}

QByteArray SensorModel::table_set(ParamTable &table, const QByteArray &args)
{
    int64_t n = 0;
    if (args.size() < 4 || !parse_hex(args.left(4), n) || n >= 0xFF)
        return answer_frame("N");
    SimParam &p = table[size_t(n)];
    if (n >= 0xF0) {
        p.text = text_field(args.mid(4), 16);
        return answer_frame("A");
    }
    int64_t v = 0;
    if (args.size() != 12 || !parse_hex(args.mid(4), v))
        return answer_frame("N");
    // Keeps the 32 bits as two's complement: "FFFFD8F0" is stored as -10000, and table_get prints
    // it back unchanged.
    p.value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return answer_frame("A");
}

QByteArray SensorModel::handle_command(const QByteArray &text)
{
    const QByteArray cmd = text.left(2);
    const QByteArray args = text.mid(2);
    if (cmd == "RR")
        return status_record(live, status_length);
    if (cmd == "SG")
        return answer_frame("SG" + text_field(serial, 12));
    // With answer_wg off the result is empty, not the refusal "N" that an unknown command gets.
    if (cmd == "WG")
        return answer_wg ? answer_frame("WG" + text_field(firmware, 16)) : QByteArray();
    if (cmd == "VG")
        return answer_frame("VG" + text_field(firmware, 16));
    if (cmd == "PG")
        return table_get(params, "PG", args);
    if (cmd == "CG")
        return table_get(calib, "CG", args);
    if (cmd == "PS")
        return table_set(params, args);
    if (cmd == "CS")
        return table_set(calib, args);
    if (cmd == "EC") {
        live.error_code = 0;
        return answer_frame("A");
    }
    // Acknowledged only: PS and CS have already changed the tables in place.
    if (cmd == "PW" || cmd == "CW")
        return answer_frame("A");
    if (cmd == "RC") {
        // Statistics restart from the present reading, not from 0.
        live.peak = live.minimum = live.average = live.torque;
        live.max_speed = live.min_speed = live.avg_speed = live.speed;
        live.max_power = live.min_power = live.avg_power = live.power;
        return answer_frame("A");
    }
    if (cmd == "RO") {
        live.torque = 0;
        return answer_frame("A");
    }
    if (cmd == "IS") {
        int64_t v = 0;
        if (!parse_hex(args, v))
            return answer_frame("N");
        // Held to 16 bits, the 4 hex digits the status record gives it.
        live.digital_in = int(v & 0xFFFF);
        return answer_frame("A");
    }
    return answer_frame("N");
}

} // namespace sensor_sim
