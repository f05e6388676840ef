#pragma once

#include "sim_model.h"
#include "sim_script.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace sensor_sim {

// Where curve samples and result datasets go: on the command line (the pty or
// the TCP connection, whichever spoke last) or as UDP datagrams.
enum class StreamRoute { line, udp };

struct SimOptions {
    // Channels.
    bool pty = false;
    QString pty_link;             // symlink to the pty's slave path
    int tcp_port = -1;            // -1 off, 0 any free port
    QHostAddress listen_address = QHostAddress::LocalHost;
    QHostAddress udp_target = QHostAddress::LocalHost;
    QHostAddress udp_source;      // null: any local address
    int udp_graph_port = 0;       // 0: learnt from the station's SP frame
    int udp_results_port = 0;
    StreamRoute curves = StreamRoute::line;
    StreamRoute results = StreamRoute::line;

    // Identity and record shapes.
    QByteArray serial = "SIM000000001";
    QByteArray firmware = "V3.11.00";
    QByteArray type = "vq-TT SIM";         // type in discovery replies (16 characters)
    int discovery_port = -1;               // answer LAN discovery on this UDP port; -1 off, 0 any free port
    QHostAddress discovery_claim;          // address the replies claim; null: the listen address
    int status_length = full_status_length;
    int sample_length = full_sample_length;
    int result_length = full_result_length;
    bool answer_wg = true;
    // Frames kept in received(); past it the oldest half goes. A sim that
    // shares its process with what it measures keeps it short.
    qsizetype history_limit = 100000;

    // Failure knobs. Counts are of answered commands (handshake probes too).
    bool silent = false;          // never answer
    int silent_after = -1;        // answer this many commands, then nothing
    int drop_line_after = -1;     // answer this many commands, then hang up
    bool garble = false;          // damage a data character of each answer
    bool truncate = false;        // send answers without their tail (no ETX)
    int fault_after = 0;          // garble/truncate only after this many answers
    int fault_every = 1;          // ... and only every n-th answer
    int garbage = 0;              // stray bytes sent ahead of every answer
    int answer_delay_ms = 0;
    int reset_time_ms = 500;      // deaf after "XX00"
    quint32 seed = 1;

    QByteArray script;            // scenario script text
    bool verbose = false;
};

// What a tightening looks like.
struct TighteningPlan {
    double peak = 20.0;
    int samples = 200;
    int interval_code = 1;  // 1 ms per sample
    // Set: sent as it stands (a scenario showing a verdict on purpose).
    // Unset: the sensor judges the tightening against its own windows.
    std::optional<int> result_code;
    double degrees_per_sample = 0.5;
    double speed = 120.0;
};

// The simulated sensor. Lives on the thread that creates it and works from
// that thread's event loop, so it can run in-process beside the station (the
// station's pumped waits let it answer) or as its own program.
class SensorSim : public QObject {
    Q_OBJECT
public:
    explicit SensorSim(SimOptions options, QObject *parent = nullptr);
    ~SensorSim() override;

    // Opens the configured channels and starts the script.
    bool start(QString *error = nullptr);
    // Runs a scenario script from its first step, in place of the one
    // running (a test starts the demo once the station is connected).
    bool start_script(const QByteArray &text, QString *error = nullptr);

    QString pty_path() const { return pty_path_; }
    quint16 tcp_port() const;
    quint16 discovery_port() const;
    int discovery_requests() const;
    SensorModel &model() { return model_; }
    SimOptions &options() { return options_; }

    // The frames received from the station, whole (start through end byte);
    // the oldest are dropped past the history limit (100,000 unless set).
    const QList<QByteArray> &received() const { return received_; }
    // Number of received STX frames whose text starts with `command`.
    int count_of(const QByteArray &command) const;
    int answered() const { return answered_; }
    int resets() const { return resets_; }
    bool line_dropped() const { return line_dropped_; }

    // Sets a live value by name: torque, peak, min, avg, angle, ad, error,
    // result, rotor, din, dout, temperature (°C), magnet (V), speed,
    // max_speed, min_speed, avg_speed, power, max_power, min_power,
    // avg_power, trigger_angle, limits, ext_kind, ext, ext_max, ext_min,
    // ext_avg, status_length. False for an unknown name.
    bool set_value(const QByteArray &name, const QByteArray &value);

    void send_display(const QByteArray &text);
    void send_garbage(int count);
    void send_raw(const QByteArray &bytes);
    void send_sample(const Sample &s);
    void send_result(const Result &r);
    void tighten(const TighteningPlan &plan);
    bool tightening() const { return tighten_timer_.isActive(); }
    // Closes the pseudo-terminal (both ends) and the TCP connection.
    void drop_line();
    void set_silent(bool silent) { options_.silent = silent; }

signals:
    void frame_received(const QByteArray &frame);
    void script_finished();

private:
    enum class Channel { pty, tcp };

    bool open_pty(QString *error);
    void close_pty();
    void on_pty_readable();
    void on_pty_writable();
    void on_new_tcp_connection();
    void on_tcp_readable();
    void take_bytes(Channel from, const QByteArray &bytes);
    void handle_frame(Channel from, const QByteArray &frame);
    void answer(Channel to, QByteArray bytes);
    void write_line(Channel to, const QByteArray &bytes);
    void write_stream(StreamRoute route, int udp_port, const QByteArray &bytes);
    QByteArray damage(QByteArray answer);
    QByteArray garbage_bytes(int count);
    void tighten_step();
    void run_script();
    void log(const QString &text) const;

    SimOptions options_;
    SensorModel model_;

    int master_fd_ = -1;
    int slave_fd_ = -1; // held open so the master never sees a hang-up between station opens
    QString pty_path_;
    QSocketNotifier *pty_read_ = nullptr;
    QSocketNotifier *pty_write_ = nullptr;
    QByteArray pty_pending_;
    CommandSplitter pty_splitter_;

    QTcpServer *server_ = nullptr;
    QPointer<QTcpSocket> client_;
    CommandSplitter tcp_splitter_;
    QUdpSocket *udp_ = nullptr;
    class DiscoveryResponder *discovery_ = nullptr;
    QHostAddress udp_target_;
    int graph_port_ = 0;
    int results_port_ = 0;

    Channel last_channel_ = Channel::pty;
    QList<QByteArray> received_;
    int answered_ = 0;
    int faults_considered_ = 0;
    int resets_ = 0;
    qint64 deaf_until_ms_ = 0;
    qint64 quiet_until_ms_ = 0;
    bool line_dropped_ = false;
    quint32 rng_;
    QElapsedTimer clock_;
    int sequence_ = 0;

    TighteningPlan plan_;
    int plan_index_ = 0;
    double plan_angle_ = 0;
    double plan_torque_sum_ = 0;                  // for the average
    std::optional<double> plan_trigger_angle_;    // where the angle trigger level was reached
    QTimer tighten_timer_;

    std::vector<ScriptStep> script_;
    size_t script_pc_ = 0;
    QTimer script_timer_;
};

} // namespace sensor_sim
