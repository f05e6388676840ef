// Programming time of a page file against the simulated boot device, compared
// with the line time of the frames sent (bytes x 10 bits / 115200 baud), and
// the CPU the real vqboot uses while it waits: for a boot device, and for the
// sensor to come back after "Programming successful". Goals: a run at most
// 1.1 times its line time, every wait at most 5 % of a core.
#include "boot_sim_device.h"
#include "support/ratio_summary.h"
#include "core/boot_clock.h"
#include "core/boot_device_detection.h"
#include "core/boot_ticker.h"
#include "core/programming_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <ctime>
#include <optional>
#include <unistd.h>

namespace {

constexpr double line_rate = 115200.0;
constexpr double goal_ratio = 1.1;
constexpr double goal_wait_cpu = 0.05; // of one core
constexpr int runs = 5;

QString record_line(int page)
{
    QString line = QStringLiteral(":%1").arg(page, 4, 16, QLatin1Char('0')).toUpper();
    for (int i = 0; i < 512; ++i)
        line += QStringLiteral("%1").arg((page * 31 + i * 7) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return line;
}

QString write_image(const QString &folder, int pages_with_records)
{
    const QString path = QDir(folder).filePath(QStringLiteral("bench.vq1"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int p = 64; p < 64 + pages_with_records; ++p)
        f.write((record_line(p) + QStringLiteral("\r\n")).toLatin1());
    return path;
}

QString device_entry(const QString &path, uint32_t pid)
{
    const QString id = QStringLiteral("USB\\VID_%1&PID_%2\\B1")
                           .arg(built_in_usb_vendor_id(), 4, 16, QLatin1Char('0'))
                           .arg(pid, 4, 16, QLatin1Char('0'))
                           .toUpper();
    return path + QStringLiteral("|Boot|") + id + QLatin1Char('|') + id;
}

double process_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Lets the events run until `done`, sleeping while there are none, as the
// program's own event loop does.
template <class Done>
void run_events_until(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One run from the start to the exit frames; the time from the first
// connect frame on (the fixed settle pauses before it are no programming) is
// the iteration's time. The ratio to the line time; < 0 when the run could
// not be measured.
double run_once(benchmark::State &state, int pages_with_records, int sim_line_rate)
{
    QTemporaryDir dir;
    BootSimOptions options;
    options.boot_link = dir.filePath(QStringLiteral("boot"));
    options.line_rate = sim_line_rate;
    BootSimDevice sim(options);
    if (!sim.open()) {
        state.SkipWithError("no pty");
        return -1;
    }
    const QString devices = device_entry(options.boot_link, usb_product::boot_device);
    SteadyBootClock clock;
    ProgrammingRun run(clock, [&] { return parse_extra_serial_devices(devices); }, built_in_usb_vendor_id());
    run.set_modes(false, false);
    BootTicker ticker(&run, run.tick_interval_ms());
    QObject::connect(&run, &ProgrammingRun::tick_interval_changed, &ticker, &BootTicker::set_interval);
    ticker.start();

    QElapsedTimer timer;
    std::optional<RunOutcome> outcome;
    bool timing = false;
    QObject::connect(&run, &ProgrammingRun::status_changed, [&](const QString &text, StatusColour) {
        if (text == QStringLiteral("Establishing connection with device.") && !timing) {
            timing = true;
            run.link().reset_bytes_sent();
        }
    });
    QObject::connect(&run, &ProgrammingRun::log_line, [&](const QString &, bool) {});
    QObject::connect(&run, &ProgrammingRun::finished, [&](RunOutcome o, bool) { outcome = o; });

    const QString file = write_image(dir.path(), pages_with_records);
    run.start(file);
    run_events_until([&] { return timing || outcome.has_value(); });
    timer.start();
    const double cpu_start = process_cpu_seconds();
    run_events_until([&] { return outcome.has_value(); });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = process_cpu_seconds() - cpu_start;

    if (*outcome != RunOutcome::Succeeded) {
        state.SkipWithError("run failed");
        return -1;
    }
    state.SetIterationTime(seconds);
    // The settle pause after opening the port is no line time.
    const double settle = double(run_timing::port_settle_ms * 2) / 1000.0;
    const double line_seconds = double(run.bytes_sent()) * 10.0 / line_rate;
    state.counters["bytes_sent"] = double(run.bytes_sent());
    state.counters["line_time_s"] = line_seconds;
    state.counters["run_time_s"] = seconds;
    const double ratio = (seconds - settle) / line_seconds;
    state.counters["cpu_share"] = seconds > 0 ? cpu / seconds : 0;
    return ratio;
}

// `runs` runs, each its own iteration; the figure is their ratio to the line time.
void run_at(benchmark::State &state, int pages_with_records, int sim_line_rate)
{
    std::vector<double> ratios;
    for (auto _ : state) {
        const double ratio = run_once(state, pages_with_records, sim_line_rate);
        if (ratio < 0)
            break;
        ratios.push_back(ratio);
    }
    bench_ratio::report(state, "run time", "line time of the frames sent at 115200 baud", ratios, goal_ratio);
}

// The whole .vq1 range at pty speed: what the boot loader adds of its own.
void BM_Vq1FullImageAtPtySpeed(benchmark::State &state)
{
    std::vector<double> ratios;
    for (auto _ : state) {
        const double ratio = run_once(state, 960, 0);
        if (ratio < 0)
            break;
        ratios.push_back(ratio);
    }
    // A pty is faster than the line: what is left is the boot loader's own time.
    const bench_ratio::Summary s = bench_ratio::summarize(ratios);
    state.counters["ratio_median"] = s.median;
}
BENCHMARK(BM_Vq1FullImageAtPtySpeed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The device paced like a 115200 baud line: the run should take the line time.
void BM_Vq1AtLineRate(benchmark::State &state) { run_at(state, int(state.range(0)), int(line_rate)); }
BENCHMARK(BM_Vq1AtLineRate)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(runs)->UseManualTime();

// ---- the real program's waits ----

// CPU seconds (user and system, every thread) of process `pid` so far.
double cpu_seconds_of(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command name (which may hold blanks) in brackets.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The share of a core `pid` uses over `ms` of wall time.
double cpu_share_over(qint64 pid, int ms)
{
    const double before = cpu_seconds_of(pid);
    QElapsedTimer t;
    t.start();
    QThread::msleep(ms);
    const double after = cpu_seconds_of(pid);
    if (before < 0 || after < 0)
        return -1;
    return (after - before) / (double(t.nsecsElapsed()) / 1e9);
}

struct RealVqboot {
    QTemporaryDir dir;
    QProcess sim;
    QProcess vqboot;
    QByteArray said;

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    ~RealVqboot()
    {
        for (QProcess *p : {&vqboot, &sim})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    bool start_sim()
    {
        sim.start(QStringLiteral(BOOT_SIM_PROGRAM), {QStringLiteral("--pty-link"), path("boot")});
        return sim.waitForStarted(5000) && sim.waitForReadyRead(10000);
    }

    // vqboot in automatic mode with one page to program; `devices` is its
    // device listing beside the system's own ports.
    bool start_vqboot(const QString &devices)
    {
        QFile f(path("x.vq1"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write((record_line(64) + QStringLiteral("\r\n")).toLatin1());
        f.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("BRISVANE_EXTRA_SERIAL_DEVICES"), devices);
        vqboot.setProcessEnvironment(env);
        vqboot.setWorkingDirectory(dir.path());
        // BRISVANE_BENCH_VQBOOT measures another build of the program (an older one, say).
        const QString program = qEnvironmentVariable("BRISVANE_BENCH_VQBOOT", QStringLiteral(VQBOOT_PROGRAM));
        vqboot.start(program, {QStringLiteral("-a"), QStringLiteral("x.vq1")});
        return vqboot.waitForStarted(5000);
    }

    bool wait_for(const char *text, int limit_ms)
    {
        QElapsedTimer t;
        t.start();
        while (!said.contains(text)) {
            if (t.elapsed() > limit_ms || vqboot.state() == QProcess::NotRunning)
                return false;
            vqboot.waitForReadyRead(100);
            said += vqboot.readAllStandardError();
        }
        return true;
    }
};

constexpr int window_ms = 1500;

// Waiting for a boot device that is not there: detection cycles and the
// pauses between them, in windows of 1.5 s.
void BM_RealVqbootWaitingForDevice(benchmark::State &state)
{
    std::vector<double> shares;
    RealVqboot p;
    if (!p.start_vqboot(device_entry(p.path("absent"), usb_product::boot_device))
        || !p.wait_for("Waiting for boot device", 30000)) {
        state.SkipWithError("vqboot did not start waiting");
        return;
    }
    QThread::msleep(300); // start-up done
    for (auto _ : state) {
        const double share = cpu_share_over(p.vqboot.processId(), window_ms);
        if (share < 0) {
            state.SkipWithError("no CPU time of vqboot");
            return;
        }
        shares.push_back(share / goal_wait_cpu);
    }
    bench_ratio::report(state, "CPU share of one core", "goal 5 % of one core", shares, 1.0);
}
BENCHMARK(BM_RealVqbootWaitingForDevice)->Unit(benchmark::kMillisecond)->Iterations(runs);

// After "Programming successful", waiting for the sensor that never comes
// back (10 s): five windows of 1.5 s inside that wait.
void BM_RealVqbootReturnWait(benchmark::State &state)
{
    std::vector<double> shares;
    RealVqboot p;
    if (!p.start_sim() || !p.start_vqboot(device_entry(p.path("boot"), usb_product::boot_device))
        || !p.wait_for("Programming successful", 60000)) {
        state.SkipWithError("vqboot did not program the simulated device");
        return;
    }
    QThread::msleep(300);
    for (auto _ : state) {
        const double share = cpu_share_over(p.vqboot.processId(), window_ms);
        if (share < 0) {
            state.SkipWithError("no CPU time of vqboot");
            return;
        }
        shares.push_back(share / goal_wait_cpu);
    }
    bench_ratio::report(state, "CPU share of one core", "goal 5 % of one core", shares, 1.0);
}
BENCHMARK(BM_RealVqbootReturnWait)->Unit(benchmark::kMillisecond)->Iterations(runs);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
