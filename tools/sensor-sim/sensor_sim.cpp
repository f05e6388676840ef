/*
 * Simulates a torque sensor on a pseudo-terminal and a TCP port. Incoming bytes pass through one
 * splitter per channel into handle_frame(), where the model decides the reaction and the options
 * may delay, damage or withhold the answer. Samples and results leave by UDP or on the channel of
 * the last handled frame. One timer steps a tightening and another runs the script; both change
 * the same model that answers the station. start() opens the endpoints, and everything after it
 * depends on a running event loop.
 */
#include "sensor_sim.h"

#include "sim_discovery.h"
#include "sim_judgement.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace sensor_sim {

namespace {

// Sample interval per code in units of 0.5 ms.
constexpr int interval_halves[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 40, 100, 200, 400, 1000};

// Reads decimal, or hex after a 0x prefix: "0x1F" gives 31. The prefix must come first, so "-0x10"
// is refused. On failure `out` is 0.
bool parse_int(const QByteArray &text, int64_t &out)
{
    bool ok = false;
    QByteArray t = text.trimmed();
    if (t.startsWith("0x") || t.startsWith("0X"))
        out = t.mid(2).toLongLong(&ok, 16);
    else
        out = t.toLongLong(&ok, 10);
    return ok;
}

bool parse_double(const QByteArray &text, double &out)
{
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

// rng_ is seeded from options_, not from the moved-from parameter, so options_ has to be declared
// before rng_. A seed of 0 becomes 1.
SensorSim::SensorSim(SimOptions options, QObject *parent)
    : QObject(parent), options_(std::move(options)), rng_(options_.seed ? options_.seed : 1)
{
    // The deaf and quiet deadlines are compared with this clock, so it must run before the first
    // frame arrives.
    clock_.start();
    model_.serial = options_.serial;
    model_.firmware = options_.firmware;
    model_.status_length = options_.status_length;
    model_.answer_wg = options_.answer_wg;
    model_.load_default_tables();
    udp_target_ = options_.udp_target;
    graph_port_ = options_.udp_graph_port;
    results_port_ = options_.udp_results_port;
    tighten_timer_.setTimerType(Qt::PreciseTimer);
    tighten_timer_.setInterval(10);
    connect(&tighten_timer_, &QTimer::timeout, this, &SensorSim::tighten_step);
    script_timer_.setSingleShot(true);
    connect(&script_timer_, &QTimer::timeout, this, &SensorSim::run_script);
}

SensorSim::~SensorSim()
{
    // The link is removed here and not in close_pty(), so it outlives a drop_line() and disappears
    // only with the object.
    close_pty();
    if (!options_.pty_link.isEmpty())
        QFile::remove(options_.pty_link);
}

// Opens what the options ask for and stops at the first failure; whatever is open by then stays
// open until destruction. The script is parsed first, so a bad one fails before any port is taken.
// `error` may be null.
bool SensorSim::start(QString *error)
{
    if (!options_.script.isEmpty()) {
        QString script_error;
        script_ = parse_script(options_.script, &script_error);
        if (!script_error.isEmpty()) {
            if (error)
                *error = script_error;
            return false;
        }
    }
    if (options_.pty && !open_pty(error))
        return false;
    if (options_.tcp_port >= 0) {
        server_ = new QTcpServer(this);
        if (!server_->listen(options_.listen_address, quint16(options_.tcp_port))) {
            if (error)
                *error = QStringLiteral("cannot listen on TCP port %1: %2").arg(options_.tcp_port).arg(server_->errorString());
            return false;
        }
        connect(server_, &QTcpServer::newConnection, this, &SensorSim::on_new_tcp_connection);
    }
    udp_ = new QUdpSocket(this);
    if (!options_.udp_source.isNull() && !udp_->bind(options_.udp_source, 0)) {
        if (error)
            *error = QStringLiteral("cannot bind UDP source %1: %2").arg(options_.udp_source.toString(), udp_->errorString());
        return false;
    }
    if (options_.discovery_port >= 0) {
        discovery_ = new DiscoveryResponder(this);
        discovery_->claimed = options_.discovery_claim.isNull() ? options_.listen_address : options_.discovery_claim;
        // Needs the TCP server to be listening already: with option 0 the real port is known only
        // then.
        discovery_->command_port = tcp_port();
        discovery_->type = options_.type;
        discovery_->serial = options_.serial;
        if (!discovery_->start(options_.listen_address, quint16(options_.discovery_port), error))
            return false;
    }
    // A 0 ms timer runs the first step from the event loop, after start() has returned to its
    // caller.
    if (!script_.empty())
        script_timer_.start(0);
    return true;
}

// Replaces the running script. Parsing comes first, so a bad text leaves the old script running;
// an empty one stops it without script_finished().
bool SensorSim::start_script(const QByteArray &text, QString *error)
{
    QString script_error;
    std::vector<ScriptStep> steps = parse_script(text, &script_error);
    if (!script_error.isEmpty()) {
        if (error)
            *error = script_error;
        return false;
    }
    script_timer_.stop();
    script_ = std::move(steps);
    script_pc_ = 0;
    if (!script_.empty())
        script_timer_.start(0);
    return true;
}

quint16 SensorSim::tcp_port() const { return server_ ? server_->serverPort() : 0; }
quint16 SensorSim::discovery_port() const { return discovery_ ? discovery_->port() : 0; }
int SensorSim::discovery_requests() const { return discovery_ ? discovery_->requests() : 0; }

// Matches by prefix right after the STX and sees only the history that handle_frame() still keeps,
// including frames that went unanswered.
int SensorSim::count_of(const QByteArray &command) const
{
    int n = 0;
    for (const QByteArray &f : received_)
        if (f.startsWith(STX) && f.mid(1).startsWith(command))
            ++n;
    return n;
}

void SensorSim::log(const QString &text) const
{
    if (options_.verbose)
        QTextStream(stderr) << "sensor-sim: " << text << Qt::endl;
}

// ---- pseudo-terminal ----

bool SensorSim::open_pty(QString *error)
{
    master_fd_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_fd_ < 0 || grantpt(master_fd_) != 0 || unlockpt(master_fd_) != 0) {
        if (error)
            *error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        close_pty();
        return false;
    }
    char name[128] = {};
    if (ptsname_r(master_fd_, name, sizeof name) != 0) {
        if (error)
            *error = QStringLiteral("no slave name for the pseudo-terminal");
        close_pty();
        return false;
    }
    pty_path_ = QString::fromLocal8Bit(name);
    fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
    // Our own slave handle keeps the terminal alive while the station has it closed. Without any
    // open slave, reads on the master fail with EIO and on_pty_readable() would switch its
    // notifier off for good.
    slave_fd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_fd_ >= 0) {
        // Raw line: no echo, no line editing, no CR/LF translation.
        termios t{};
        if (tcgetattr(slave_fd_, &t) == 0) {
            cfmakeraw(&t);
            cfsetispeed(&t, B115200);
            cfsetospeed(&t, B115200);
            tcsetattr(slave_fd_, TCSANOW, &t);
        }
    }
    pty_read_ = new QSocketNotifier(master_fd_, QSocketNotifier::Read, this);
    connect(pty_read_, &QSocketNotifier::activated, this, &SensorSim::on_pty_readable);
    pty_write_ = new QSocketNotifier(master_fd_, QSocketNotifier::Write, this);
    // A write notifier fires whenever there is room, so it is enabled only while bytes are
    // waiting; otherwise it would keep the event loop busy.
    pty_write_->setEnabled(false);
    connect(pty_write_, &QSocketNotifier::activated, this, &SensorSim::on_pty_writable);
    if (!options_.pty_link.isEmpty()) {
        // A link left from an earlier run would make QFile::link() fail.
        QFile::remove(options_.pty_link);
        if (!QFile::link(pty_path_, options_.pty_link)) {
            if (error)
                *error = QStringLiteral("cannot create the link %1").arg(options_.pty_link);
            return false;
        }
    }
    return true;
}

// Notifiers go before the descriptors they watch. Every handle is reset, so the destructor can
// call this again after drop_line().
void SensorSim::close_pty()
{
    delete pty_read_;
    pty_read_ = nullptr;
    delete pty_write_;
    pty_write_ = nullptr;
    if (slave_fd_ >= 0)
        ::close(slave_fd_);
    slave_fd_ = -1;
    if (master_fd_ >= 0)
        ::close(master_fd_);
    master_fd_ = -1;
    pty_pending_.clear();
}

void SensorSim::on_pty_readable()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_fd_, buf, sizeof buf);
        if (n > 0) {
            // Handling a frame can lead to drop_line() and so to close_pty(), hence the check of
            // the descriptor before the next read.
            take_bytes(Channel::pty, QByteArray(buf, int(n)));
            if (master_fd_ < 0)
                return; // the bytes made us hang up
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // EIO: no slave open at all (cannot happen while we hold one); stop
        // listening rather than spin.
        pty_read_->setEnabled(false);
        return;
    }
}

// Called by the notifier and directly by write_line(). A partial write removes just the bytes
// taken; on EAGAIN the rest stays queued and the notifier is enabled to continue later. Other
// errors discard the queue.
void SensorSim::on_pty_writable()
{
    while (!pty_pending_.isEmpty() && master_fd_ >= 0) {
        const ssize_t n = ::write(master_fd_, pty_pending_.constData(), size_t(pty_pending_.size()));
        if (n > 0) {
            pty_pending_.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            pty_pending_.clear();
        break;
    }
    if (pty_write_)
        pty_write_->setEnabled(!pty_pending_.isEmpty());
}

// ---- TCP ----

void SensorSim::on_new_tcp_connection()
{
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        if (client_) {
            // One station at a time, as the sensor serves one command connection.
            client_->disconnect(this);
            client_->abort();
            client_->deleteLater();
        }
        client_ = s;
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A fresh splitter, so half a frame from the previous station is not joined to the first
        // bytes of the new one.
        tcp_splitter_ = CommandSplitter();
        connect(s, &QTcpSocket::readyRead, this, &SensorSim::on_tcp_readable);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        // Only an unset or localhost target follows the station. Once it is another address it
        // stays, until a frame that sets the stream ports moves it in handle_frame().
        if (udp_target_ == QHostAddress(QHostAddress::LocalHost) || udp_target_.isNull())
            udp_target_ = s->peerAddress();
        log(QStringLiteral("station connected from %1").arg(s->peerAddress().toString()));
    }
}

void SensorSim::on_tcp_readable()
{
    if (client_)
        take_bytes(Channel::tcp, client_->readAll());
}

// ---- protocol ----

void SensorSim::take_bytes(Channel from, const QByteArray &bytes)
{
    // Each channel has its own splitter, because a frame may arrive in pieces and the two byte
    // streams must not mix.
    CommandSplitter &splitter = from == Channel::pty ? pty_splitter_ : tcp_splitter_;
    for (const QByteArray &frame : splitter.feed(bytes)) {
        handle_frame(from, frame);
        // Frames that came in the same chunk after the one that dropped the line are ignored.
        if (line_dropped_)
            return;
    }
}

// The order of the checks matters. Each frame is recorded and signalled, even during a restart;
// after that the model handles it, and only then do the silence options apply. A silent sim
// therefore still takes over what the station sets.
void SensorSim::handle_frame(Channel from, const QByteArray &frame)
{
    // A sim left running for hours polls 50 records a second: keep the
    // recent history only.
    const qsizetype history = std::max<qsizetype>(options_.history_limit, 2);
    // Drops the older half at once instead of one entry per frame: with a limit of 1000, the frame
    // arriving at 1000 entries leaves 501. The minimum of 2 makes sure that half is at least one.
    if (received_.size() >= history)
        received_.remove(0, history / 2);
    received_.append(frame);
    emit frame_received(frame);
    log(QStringLiteral("<- %1").arg(QString::fromLatin1(frame.toPercentEncoding(" .-_"))));
    if (clock_.elapsed() < deaf_until_ms_)
        return; // still restarting after a reset frame
    last_channel_ = from;
    const Reaction r = model_.handle(frame);
    // The frame chose new stream ports, so the streams also go to the station that is connected
    // now.
    if (r.stream_ports) {
        graph_port_ = r.stream_ports->first;
        results_port_ = r.stream_ports->second;
        if (client_)
            udp_target_ = client_->peerAddress();
    }
    // A reset gets no answer. With a reset time of 300 ms, a reset at 5000 ms leaves frames
    // unhandled until 5300 ms, and bytes still queued in the terminal in either direction are
    // lost.
    if (r.reset) {
        ++resets_;
        deaf_until_ms_ = clock_.elapsed() + options_.reset_time_ms;
        if (slave_fd_ >= 0)
            tcflush(slave_fd_, TCIOFLUSH);
        pty_pending_.clear();
        return;
    }
    if (!r.counts_as_command || r.answer.isEmpty())
        return;
    if (options_.silent || clock_.elapsed() < quiet_until_ms_)
        return;
    // Counts answers, not frames: 3 lets three answers out, 0 none at all, and a negative value
    // turns the limit off.
    if (options_.silent_after >= 0 && answered_ >= options_.silent_after)
        return;
    ++answered_;
    answer(from, damage(r.answer));
    // The drop has to come after the answer that triggers it. A delayed answer is still waiting in
    // its timer, so the drop is set 1 ms later.
    if (options_.drop_line_after >= 0 && answered_ >= options_.drop_line_after) {
        if (options_.answer_delay_ms > 0)
            QTimer::singleShot(options_.answer_delay_ms + 1, this, &SensorSim::drop_line);
        else
            drop_line();
    }
}

// Applies the configured faults to selected answers. With fault_after 2 and fault_every 3, the
// answers numbered 3, 6 and 9 are hit: (6 - 2 - 1) % 3 is 0. Answers are numbered only while a
// fault option is on, and a fault_every below 1 counts as 1.
QByteArray SensorSim::damage(QByteArray a)
{
    if (!options_.garble && !options_.truncate)
        return a;
    const int n = ++faults_considered_;
    if (n <= options_.fault_after || (n - options_.fault_after - 1) % qMax(1, options_.fault_every) != 0)
        return a;
    if (options_.garble && a.size() > 6) {
        // The middle of the data, between the two command letters and the
        // checksum, lies inside a number field of every numeric answer.
        const int data_begin = 3, data_end = int(a.size()) - 3;
        // In an 11-byte answer this is index (3 + 8) / 2 = 5. The checksum is not recomputed, so
        // it still belongs to the undamaged data.
        a[(data_begin + data_end) / 2] = '#';
    }
    // Keeps the first half, 5 of 11 bytes, and never less than one byte.
    if (options_.truncate)
        a.truncate(qMax(1, int(a.size()) / 2));
    return a;
}

QByteArray SensorSim::garbage_bytes(int count)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz .-+";
    QByteArray g;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step, so the same seed repeats the same noise. The index comes
        // from the higher bits because the low bits of such a generator repeat after short
        // periods.
        rng_ = rng_ * 1664525u + 1013904223u;
        g += alphabet[(rng_ >> 16) % (sizeof alphabet - 1)];
    }
    return g;
}

void SensorSim::answer(Channel to, QByteArray bytes)
{
    // Noise goes in front after damage() has run, so it does not shift the position of the damaged
    // byte.
    if (options_.garbage > 0)
        bytes.prepend(garbage_bytes(options_.garbage));
    log(QStringLiteral("-> %1").arg(QString::fromLatin1(bytes.toPercentEncoding(" .-_"))));
    // The lambda holds its own copy of the bytes, and `this` as context cancels the call if the
    // sim is destroyed first.
    if (options_.answer_delay_ms > 0)
        QTimer::singleShot(options_.answer_delay_ms, this, [this, to, bytes] { write_line(to, bytes); });
    else
        write_line(to, bytes);
}

void SensorSim::write_line(Channel to, const QByteArray &bytes)
{
    if (to == Channel::tcp) {
        // Without a connected station the bytes are dropped, not kept for the next one.
        if (client_ && client_->state() == QAbstractSocket::ConnectedState)
            client_->write(bytes);
        return;
    }
    if (master_fd_ < 0)
        return;
    // Goes through the queue even when the terminal has room, so new bytes cannot overtake older
    // ones that are still waiting.
    pty_pending_ += bytes;
    on_pty_writable();
}

void SensorSim::write_stream(StreamRoute route, int udp_port, const QByteArray &bytes)
{
    // Without a positive port, or before start() has created the socket, the UDP route falls back
    // to the command line's channel.
    if (route == StreamRoute::udp && udp_port > 0 && udp_) {
        udp_->writeDatagram(bytes, udp_target_, quint16(udp_port));
        return;
    }
    write_line(last_channel_, bytes);
}

void SensorSim::drop_line()
{
    // Runs once. Nothing here clears the flag again, and closing the server keeps new stations
    // out, so the line stays down for the rest of the run.
    if (line_dropped_)
        return;
    line_dropped_ = true;
    log(QStringLiteral("dropping the line"));
    close_pty();
    if (client_)
        client_->disconnectFromHost(); // the last answer still goes out first
    if (server_)
        server_->close();
}

void SensorSim::send_display(const QByteArray &text) { write_line(last_channel_, display_frame(text)); }
void SensorSim::send_garbage(int count) { write_line(last_channel_, garbage_bytes(count)); }
void SensorSim::send_raw(const QByteArray &bytes) { write_line(last_channel_, bytes); }

void SensorSim::send_sample(const Sample &s)
{
    write_stream(options_.curves, graph_port_, sample_frame(s, options_.sample_length));
}

void SensorSim::send_result(const Result &r)
{
    write_stream(options_.results, results_port_, result_frame(r, options_.result_length));
}

// ---- live values ----

bool SensorSim::set_value(const QByteArray &name, const QByteArray &value)
{
    LiveValues &v = model_.live;
    double d = 0;
    int64_t i = 0;
    // Both readings are tried up front because the name decides which one counts: "12" suits
    // either kind of field, "1.5" only a double.
    const bool is_double = parse_double(value, d);
    const bool is_int = parse_int(value, i);
    struct DoubleField {
        const char *name;
        double LiveValues::*field;
    };
    // Maps script names to members through member pointers, so a new value needs only a table
    // entry. A known name with an unreadable value is refused at once and the field keeps its old
    // value.
    static const DoubleField doubles[] = {
        {"torque", &LiveValues::torque}, {"peak", &LiveValues::peak}, {"min", &LiveValues::minimum},
        {"avg", &LiveValues::average}, {"angle", &LiveValues::angle}, {"speed", &LiveValues::speed},
        {"max_speed", &LiveValues::max_speed}, {"min_speed", &LiveValues::min_speed},
        {"avg_speed", &LiveValues::avg_speed}, {"power", &LiveValues::power}, {"max_power", &LiveValues::max_power},
        {"min_power", &LiveValues::min_power}, {"avg_power", &LiveValues::avg_power},
        {"trigger_angle", &LiveValues::angle_from_trigger}, {"ext", &LiveValues::ext_actual},
        {"ext_max", &LiveValues::ext_max}, {"ext_min", &LiveValues::ext_min}, {"ext_avg", &LiveValues::ext_avg}};
    for (const DoubleField &f : doubles)
        if (name == f.name) {
            if (!is_double)
                return false;
            v.*(f.field) = d;
            return true;
        }
    struct IntField {
        const char *name;
        int LiveValues::*field;
    };
    static const IntField ints[] = {{"error", &LiveValues::error_code}, {"result", &LiveValues::result_word},
                                    {"rotor", &LiveValues::rotor_voltage_tenths}, {"din", &LiveValues::digital_in},
                                    {"dout", &LiveValues::digital_out}, {"limits", &LiveValues::limit_flags}};
    for (const IntField &f : ints)
        if (name == f.name) {
            if (!is_int)
                return false;
            v.*(f.field) = int(i);
            return true;
        }
    if (name == "ad" && is_int) {
        v.ad_raw = int32_t(i);
        return true;
    }
    if (name == "temperature" && is_double) {
        // Stored as a whole number of sixteenths: 23.5 becomes 376.
        v.temperature_sixteenths = int(std::lround(d * 16));
        return true;
    }
    if (name == "magnet" && is_double) {
        v.magnet_hundredths = int(std::lround(d * 100));
        return true;
    }
    if (name == "ext_kind" && !value.isEmpty()) {
        v.ext_kind = value.front();
        return true;
    }
    if (name == "status_length" && is_int && i >= 6) {
        model_.status_length = int(i);
        return true;
    }
    return false;
}

// ---- tightening ----

void SensorSim::tighten(const TighteningPlan &plan)
{
    // A call during a run replaces it, and the old run sends no result.
    plan_ = plan;
    // The code indexes the 16 entries of interval_halves, and at least one sample keeps the
    // division by `samples` in tighten_step() valid.
    plan_.interval_code = qBound(0, plan_.interval_code, 15);
    plan_.samples = qMax(1, plan_.samples);
    plan_index_ = 0;
    plan_angle_ = 0;
    plan_torque_sum_ = 0;
    plan_trigger_angle_.reset();
    Sample idle;
    idle.kind = Sample::idle;
    idle.interval_code = plan_.interval_code;
    idle.sequence = sequence_;
    // The sequence number runs on across tightenings and wraps from 65535 to 0.
    sequence_ = (sequence_ + 1) & 0xFFFF;
    send_sample(idle);
    model_.live.result_word = result_code::running;
    // The extremes must start from 0, since tighten_step() only ever extends the peak from its
    // previous value.
    model_.live.peak = 0;
    model_.live.minimum = 0;
    model_.live.average = 0;
    model_.live.angle_from_trigger = 0;
    tighten_timer_.start();
}

// Runs every 10 ms, which is 20 half-milliseconds. Code 0 gives 20 samples per tick and code 2
// gives 20 / 3 = 6. Codes above 10 would give 0 and are raised to 1, so they run faster than their
// nominal interval.
void SensorSim::tighten_step()
{
    // As many samples per 10 ms as the interval code gives (at least one).
    const int per_tick = qMax(1, 20 / interval_halves[plan_.interval_code]);
    LiveValues &v = model_.live;
    for (int k = 0; k < per_tick && plan_index_ < plan_.samples; ++k, ++plan_index_) {
        // With 10 samples and a peak of 10, the eighth sample (x = 0.8) reaches 10 and the last (x
        // = 1) is 10 * (1 - 0.2 * 2.5) = 5, so a run ends at half its peak.
        const double x = double(plan_index_ + 1) / plan_.samples;
        // Rises to the peak at 80 % of the run, then falls off as the tool stops.
        const double torque = x <= 0.8 ? plan_.peak * x / 0.8 : plan_.peak * (1.0 - (x - 0.8) * 2.5);
        plan_angle_ += plan_.degrees_per_sample;
        Sample s;
        s.torque = torque;
        s.channel2 = torque / 2;
        s.angle = plan_angle_;
        s.interval_code = plan_.interval_code;
        s.sequence = sequence_;
        sequence_ = (sequence_ + 1) & 0xFFFF;
        s.speed = plan_.speed;
        // Power is torque times angular speed; 2 * pi / 60 turns revolutions per minute into
        // radians per second. Torque 10 at speed 60 gives about 62.8.
        s.power = torque * plan_.speed * 2 * M_PI / 60;
        send_sample(s);
        v.torque = torque;
        v.angle = plan_angle_;
        // The peak is the extreme in the tightening's direction.
        v.peak = plan_.peak < 0 ? qMin(v.peak, torque) : qMax(v.peak, torque);
        plan_torque_sum_ += torque;
        v.average = plan_torque_sum_ / (plan_index_ + 1);
        // Computed for every sample, so a parameter changed during the run takes effect. The
        // comparison uses the absolute torque, so negative tightenings trigger too; a level of 0
        // or less never does.
        const double trigger_level = torque_of(model_.calib, model_.params[0x07].value);
        if (!plan_trigger_angle_ && model_.params[0x07].implemented && trigger_level > 0 &&
            std::abs(torque) >= trigger_level)
            plan_trigger_angle_ = plan_angle_;
        // Counts from the first sample at or above the level, which itself gives 0: triggered at
        // 20 degrees, a sample at 26 shows 6.
        if (plan_trigger_angle_)
            v.angle_from_trigger = plan_angle_ - *plan_trigger_angle_;
        v.speed = plan_.speed;
        v.power = s.power;
    }
    if (plan_index_ < plan_.samples)
        return;
    tighten_timer_.stop();
    Sample idle;
    idle.kind = Sample::idle;
    idle.interval_code = plan_.interval_code;
    idle.sequence = sequence_;
    sequence_ = (sequence_ + 1) & 0xFFFF;
    send_sample(idle);
    v.torque = 0;
    TighteningOutcome outcome;
    outcome.peak = v.peak;
    outcome.angle_triggered = plan_trigger_angle_.has_value();
    outcome.angle_from_trigger = v.angle_from_trigger;
    // A result code given in the plan overrides the judgement made from the parameters, so a
    // script can force any outcome.
    const int code = plan_.result_code.value_or(judge_tightening(model_.params, model_.calib, outcome));
    v.result_word = code;
    // The status records go on showing what the result dataset says.
    Result r;
    r.peak = v.peak;
    r.minimum = v.minimum;
    r.average = v.average;
    r.angle = plan_angle_;
    r.result_code = code;
    r.serial = model_.serial;
    r.max_speed = r.min_speed = r.avg_speed = plan_.speed;
    r.max_power = r.avg_power = v.peak * plan_.speed * 2 * M_PI / 60;
    r.clamping_angle = v.angle_from_trigger;
    send_result(r);
}

// ---- script ----

void SensorSim::run_script()
{
    // Runs steps back to back until one arms the timer and returns. script_pc_ has already moved
    // on by then, so the next timeout resumes with the following step. script_finished() comes
    // only when the steps run out, not from a loop.
    while (script_pc_ < script_.size()) {
        const ScriptStep &step = script_[script_pc_++];
        // A missing word reads as empty, so "wait" without a number parses to 0 and merely returns
        // to the event loop once.
        const auto word = [&step](int i) { return i < step.words.size() ? step.words[i] : QByteArray(); };
        int64_t n = 0;
        if (step.verb == "wait" || step.verb == "silence") {
            parse_int(word(0), n);
            // The script pauses for as long as the answers do, so the next step runs when the
            // silence is over.
            if (step.verb == "silence")
                quiet_until_ms_ = clock_.elapsed() + n;
            script_timer_.start(int(qMax<int64_t>(0, n)));
            return;
        }
        if (step.verb == "set") {
            if (!set_value(word(0), word(1)))
                log(QStringLiteral("script line %1: cannot set %2").arg(step.line).arg(QString::fromLatin1(word(0))));
        } else if (step.verb == "param" || step.verb == "calib") {
            ParamTable &t = step.verb == "param" ? model_.params : model_.calib;
            bool ok = false;
            // Entry numbers are hex: "10" means entry 16. Setting a value also marks the entry as
            // implemented; an unreadable number or value skips the step without a log line.
            const int number = word(0).toInt(&ok, 16);
            if (ok && number >= 0 && number < 0xFF && parse_int(word(1), n)) {
                t[size_t(number)].implemented = true;
                t[size_t(number)].value = int32_t(n);
            }
        } else if (step.verb == "text") {
            ParamTable &t = word(0) == "param" ? model_.params : model_.calib;
            bool ok = false;
            const int number = word(1).toInt(&ok, 16);
            if (ok && number >= 0xF0 && number < 0xFF) {
                // Takes everything behind the number from `rest`, so the text may consist of
                // several words.
                const int at = step.rest.indexOf(word(1)) + int(word(1).size());
                t[size_t(number)].implemented = true;
                t[size_t(number)].text = text_field(step.rest.mid(at).trimmed(), 16);
            }
        } else if (step.verb == "tighten") {
            // Starts from a fresh plan, so keys left out keep their defaults and nothing carries
            // over from the last tightening. Unknown keys are ignored.
            TighteningPlan plan;
            for (const QByteArray &w : step.words) {
                const int eq = w.indexOf('=');
                const QByteArray key = w.left(eq), value = eq < 0 ? QByteArray() : w.mid(eq + 1);
                double d = 0;
                parse_double(value, d);
                if (key == "peak") plan.peak = d;
                else if (key == "samples") plan.samples = int(d);
                else if (key == "code") plan.interval_code = int(d);
                else if (key == "result") plan.result_code = int(d);
                else if (key == "speed") plan.speed = d;
            }
            // Only starts the run; the script goes on at once. A second "tighten" without a long
            // enough wait in between replaces the first.
            tighten(plan);
        } else if (step.verb == "display") {
            send_display(step.rest);
        } else if (step.verb == "garbage") {
            parse_int(word(0), n);
            send_garbage(int(n));
        } else if (step.verb == "raw") {
            send_raw(QByteArray::fromHex(step.rest.simplified().replace(' ', QByteArray())));
        } else if (step.verb == "silent") {
            options_.silent = true;
        } else if (step.verb == "talk") {
            options_.silent = false;
            // Also ends a timed silence that has not yet run out.
            quiet_until_ms_ = 0;
        } else if (step.verb == "drop-line") {
            drop_line();
        } else if (step.verb == "loop") {
            script_pc_ = 0;
            script_timer_.start(10); // never spin on a script without waits
            return;
        }
    }
    emit script_finished();
}

} // namespace sensor_sim
