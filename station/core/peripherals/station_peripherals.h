#pragma once

#include "core/peripherals/angle_encoder.h"
#include "core/peripherals/foot_switch.h"
#include "core/peripherals/joystick_input.h"
#include "core/peripherals/peripheral_config.h"
#include "core/peripherals/scan_queue.h"
#include "core/peripherals/tool_controller.h"
#include "core/platform/clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

class IvrelUdpInput;
class MidiInput;
class ResultRecorder;
class SensorLink;
class TComPort;
struct StationSettings;

// The station's peripheral inputs without a window: the barcode scanner's
// port and the queue its codes wait in, the external angle encoder's port,
// the tool controller's port or UDP input, the foot switch (joystick or
// MIDI). Ports open and close with the sensor's connection; what an input
// means for the station goes out as a signal. The tool controller's results
// go straight into the result rows; a scanned code's turn comes out as
// `scanned_line` or `sensor_code`, whose handling (part data, the scan
// dialog, the parameter file) belongs to the one who shows them.
class StationPeripherals : public QObject {
    Q_OBJECT
public:
    StationPeripherals(StationSettings &settings, SensorLink &link, ResultRecorder &results,
                       QObject *parent = nullptr);
    ~StationPeripherals() override;

    // The peripheral settings as they are now, with the wait limit below.
    PeripheralConfig config() const;
    // Longest wait for a scanned code's parameter file to be read.
    std::chrono::milliseconds parameter_file_limit{30000};
    void set_clock(const Clock &clock) { scans.set_clock(clock); }

    AngleEncoder angle_encoder;
    IvrelFramer ivrel_framer;
    FootSwitch foot_switch;
    JoystickInput joystick;
    ScanQueue scans;
    TComPort *comport_barcode = nullptr;
    TComPort *comport_angle = nullptr;
    TComPort *ComPort_ivrel = nullptr;
    IvrelUdpInput *ivrel_in_socket = nullptr;
    MidiInput *MidiInput1 = nullptr;

    // ---- With the sensor's connection ----
    // Before the link opens: the tool controller's pairing starts afresh, the
    // scanner's and the tool controller's ports open. A port that does not
    // open is told (port_failed, notice); the connect goes on.
    void connecting();
    // The link is up: the MIDI foot switch opens.
    void link_up();
    // The external angle encoder opens when it is wanted, the link runs
    // (`link_running`), the connect sequence has read calibration parameter
    // 4 and that is 0 (the sensor has no encoder of its own).
    void open_angle_encoder(bool link_running);
    // Every peripheral port and the MIDI input closed.
    void disconnect();

    // ---- Inputs ----
    // A line from the scanner's port: it takes its turn in the scan queue.
    void barcode_received(const QByteArray &line);
    // A part code the sensor reported in a display frame: it takes its turn
    // after the receive step (its parameter file needs the sensor's answers,
    // which the receive step would not split).
    void sensor_part_code(const QString &code);
    // Bytes from the tool controller (port or datagram).
    void tool_controller_bytes(const QByteArray &bytes);
    // The joystick foot switch, once per tick (the MIDI one sends messages).
    void footswitch_poll();
    void midi_message(const std::vector<unsigned char> &message);

    // ---- The scan queue's wait ----
    // For the scan whose turn it is and whose handling stops at its
    // parameter file: `rest` runs once `read` holds or parameter_file_limit
    // has passed; the scans behind it wait until then.
    void await_parameter_file(std::function<void()> rest, std::function<bool()> read);
    // End of every tick: a waiting scan whose wait is over goes on after the
    // tick (its rest may show messages and dialogs).
    void scan_wait_step();

signals:
    // A scanner line's turn (with its CR), or a sensor's part code's turn.
    void scanned_line(const QByteArray &line);
    void sensor_code(const QString &code);
    // A peripheral's port did not open: recording stops and the station's
    // message box tells `message`.
    void port_failed(const QString &message);
    // A peripheral could not be reached: a message box named `box_name`.
    void notice(const QString &text, const QString &box_name);
    // A note for the status bar.
    void status_note(const QString &text);
    // A tool controller's telegram carried this part number.
    void tool_controller_part_number(const QString &partno);
    // A tool controller's result went into result row `row`.
    void tool_controller_result(int row);

private:
    StationSettings &settings_;
    SensorLink &link_;
    ResultRecorder &results_;
};
