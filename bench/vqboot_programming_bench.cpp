// Programming time of a page file against the simulated boot device, compared
// with the line time of the frames sent (bytes x 10 bits / 115200 baud). The
// goal: no more than 1.2 times the line time. Each run reports its ratio,
// whether it met the goal, and the CPU time the process (run and simulated
// device) used per second of run: the run waits on its port and its tick, so
// that share stays small.
#include "boot_sim_device.h"
#include "core/boot_clock.h"
#include "core/boot_device_detection.h"
#include "core/boot_ticker.h"
#include "core/programming_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <optional>

namespace {

constexpr double line_rate = 115200.0;
constexpr double goal_ratio = 1.2;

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
// the iteration's time. False when the run could not be measured.
bool run_once(benchmark::State &state, int pages_with_records, int sim_line_rate)
{
    QTemporaryDir dir;
    BootSimOptions options;
    options.boot_link = dir.filePath(QStringLiteral("boot"));
    options.line_rate = sim_line_rate;
    BootSimDevice sim(options);
    if (!sim.open()) {
        state.SkipWithError("no pty");
        return false;
    }
    const QString devices = device_entry(options.boot_link, usb_product::boot_device);
    SteadyBootClock clock;
    ProgrammingRun run(clock, [&] { return parse_extra_serial_devices(devices); }, built_in_usb_vendor_id());
    run.set_modes(false, false);
    BootTicker ticker(&run);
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
        return false;
    }
    state.SetIterationTime(seconds);
    // The settle pause after opening the port is no line time.
    const double settle = double(run_timing::port_settle_ms * 2) / 1000.0;
    const double line_seconds = double(run.bytes_sent()) * 10.0 / line_rate;
    state.counters["bytes_sent"] = double(run.bytes_sent());
    state.counters["line_time_s"] = line_seconds;
    state.counters["run_time_s"] = seconds;
    const double ratio = (seconds - settle) / line_seconds;
    state.counters["ratio"] = ratio;
    state.counters["goal_met"] = ratio <= goal_ratio ? 1 : 0;
    state.counters["cpu_share"] = seconds > 0 ? cpu / seconds : 0;
    if (ratio > goal_ratio)
        state.SetLabel("slower than 1.2 times the line time");
    return true;
}

// The whole .vq1 range at pty speed: what the boot loader adds of its own.
void BM_Vq1FullImageAtPtySpeed(benchmark::State &state)
{
    for (auto _ : state) {
        if (!run_once(state, 960, 0))
            break;
    }
}
BENCHMARK(BM_Vq1FullImageAtPtySpeed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The device paced like a 115200 baud line: the run should take the line time.
void BM_Vq1AtLineRate(benchmark::State &state)
{
    for (auto _ : state) {
        if (!run_once(state, int(state.range(0)), int(line_rate)))
            break;
    }
}
BENCHMARK(BM_Vq1AtLineRate)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
