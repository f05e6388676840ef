// The real station started offscreen against nothing (no sensor, fresh
// settings), beside a Qt Widgets hello-world started the same way
// (support/hello_world.cpp: a main window with one label, linking only Qt
// Widgets, closed by SIGTERM as the station is).
// - Start-up: from starting the program to its end when SIGTERM arrives as
//   soon as its handler is in place (the station finishes its first show,
//   then closes; the hello-world shows, then quits).
// - Idle memory: resident set once the window has been shown and the program
//   has been idle for a while.
// Goals: idle memory at most 1.5 times the hello-world's, start-up at most 2.
// A second line of each, without a goal, takes the hello-world with its
// window at the station's default size (1024 x 550): the window's backing
// store and a first paint of that size are part of any program showing it.

#include "support/ratio_summary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

namespace {

constexpr int pairs = 7;
constexpr int idle_ms = 3000;

// One status line of /proc/<pid>/status ("VmRSS:", "SigCgt:").
QByteArray status_field(qint64 pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed();
    return {};
}

bool catches_sigterm(qint64 pid)
{
    bool ok = false;
    const qulonglong caught = status_field(pid, "SigCgt:").toULongLong(&ok, 16);
    return ok && (caught >> (SIGTERM - 1)) & 1;
}

struct Program {
    QString path;
    QStringList arguments;
};

// A program started the way an operator starts it, with its own empty home.
class Run {
public:
    explicit Run(const Program &program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(name), home_.path() + QLatin1Char('/') + QString::fromLatin1(name));
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            QDir().mkpath(env.value(QString::fromLatin1(name)));
        QFile::setPermissions(env.value(QStringLiteral("XDG_RUNTIME_DIR")), QFile::ReadOwner | QFile::WriteOwner |
                                                                               QFile::ExeOwner);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        started_ = std::chrono::steady_clock::now();
        process_.start(program.path, program.arguments);
        process_.waitForStarted();
    }
    ~Run()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Sends SIGTERM once the program catches it; milliseconds from start to end.
    double stop_when_ready()
    {
        const qint64 pid = process_.processId();
        QDeadlineTimer limit(30000);
        while (!catches_sigterm(pid) && !limit.hasExpired() && process_.state() == QProcess::Running)
            QThread::usleep(200);
        ::kill(pid_t(pid), SIGTERM);
        process_.waitForFinished(30000);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
    }
    // Resident set in kB after `ms` of running.
    double resident_kb_after(int ms)
    {
        QThread::msleep(ulong(ms));
        return status_field(process_.processId(), "VmRSS:").split(' ').value(0).toDouble();
    }

private:
    QTemporaryDir home_;
    QProcess process_;
    std::chrono::steady_clock::time_point started_;
};

// BRISVANE_BENCH_STATION names another build of the station (an earlier one,
// to compare); by default the one built beside this bench.
Program station()
{
    const QString other = qEnvironmentVariable("BRISVANE_BENCH_STATION");
    return {other.isEmpty() ? QStringLiteral(BRISVANE_STATION_PROGRAM) : other, {}};
}
Program reference() { return {QStringLiteral(HELLO_WORLD_PROGRAM), {}}; }
Program reference_of_station_size() { return {QStringLiteral(HELLO_WORLD_PROGRAM), {QStringLiteral("1024x550")}}; }

const char *const hello_world_name = "a Qt Widgets hello-world's";
const char *const hello_world_of_station_size_name = "a Qt Widgets hello-world's with a 1024 x 550 window (no goal)";

double start_up_ms(const Program &p) { return Run(p).stop_when_ready(); }

double resident_kb(const Program &p)
{
    Run run(p);
    const double kb = run.resident_kb_after(idle_ms);
    run.stop_when_ready();
    return kb;
}

void BM_StartUpBesideHelloWorld(benchmark::State &state, Program (*reference_program)(), const char *reference_name,
                                double goal)
{
    bench_ratio::Pairs f;
    for (auto _ : state) {
        f = bench_ratio::measure_pairs([] { return start_up_ms(station()); },
                                       [&] { return start_up_ms(reference_program()); }, pairs);
        state.SetIterationTime(f.ours / 1000);
    }
    state.counters["station_ms"] = f.ours;
    state.counters["hello_world_ms"] = f.reference;
    bench_ratio::report(state, "start-up", reference_name, f.ratios, goal);
}

void BM_IdleMemoryBesideHelloWorld(benchmark::State &state, Program (*reference_program)(),
                                   const char *reference_name, double goal)
{
    bench_ratio::Pairs f;
    for (auto _ : state) {
        f = bench_ratio::measure_pairs([] { return resident_kb(station()); },
                                       [&] { return resident_kb(reference_program()); }, pairs);
        state.SetIterationTime(1);
    }
    state.counters["station_MB"] = f.ours / 1024;
    state.counters["hello_world_MB"] = f.reference / 1024;
    bench_ratio::report(state, "idle memory (resident set)", reference_name, f.ratios, goal);
}

} // namespace

BENCHMARK_CAPTURE(BM_StartUpBesideHelloWorld, plain, reference, hello_world_name, 2.0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleMemoryBesideHelloWorld, plain, reference, hello_world_name, 1.5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpBesideHelloWorld, window_of_station_size, reference_of_station_size,
                  hello_world_of_station_size_name, 0.0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleMemoryBesideHelloWorld, window_of_station_size, reference_of_station_size,
                  hello_world_of_station_size_name, 0.0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
