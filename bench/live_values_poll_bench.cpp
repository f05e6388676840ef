// Status records per second that the station polls from the simulated sensor
// over a pseudo-terminal (the sensor's display wants at least 40).
#include "core/texts/message_texts.h"
#include "core/ui/main_window.h"
#include "parameters/ui/station_windows.h"
#include "sensor_sim.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

bool run_events_until(const std::function<bool()> &done, int limit_ms)
{
    QDeadlineTimer deadline(limit_ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void BM_StatusPollOverPty(benchmark::State &state)
{
    Messages.assign_defaults();
    sensor_sim::SimOptions o;
    o.pty = true;
    sensor_sim::SensorSim sim(o);
    QString error;
    if (!sim.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const QByteArray id = QByteArray("USB\\VID_") + BRISVANE_USB_VENDOR_ID + "&PID_5454\\";
    qputenv("BRISVANE_EXTRA_SERIAL_DEVICES",
            sim.pty_path().toLocal8Bit() + "|Brisvane Sensor|" + id + "S|" + id + "vq::TT50_::SIM000000001");
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    create_station_windows();
    window->heartbeat().start();
    window->connect_type = ConnectType::usb;
    window->connect_usb_serial = "SIM000000001";
    window->BtnConnectClick();
    if (!run_events_until([&] { return window->timer2_enabled && !window->link.sequence_running(); }, 15000)) {
        state.SkipWithError("the station did not identify the simulated sensor");
    } else {
        int records = 0;
        qint64 elapsed_ms = 0;
        for (auto _ : state) {
            const int before = sim.count_of("RR");
            QElapsedTimer t;
            t.start();
            run_events_until([] { return false; }, 1000);
            elapsed_ms += t.elapsed();
            records += sim.count_of("RR") - before;
        }
        state.counters["records_per_s"] = elapsed_ms > 0 ? 1000.0 * records / double(elapsed_ms) : 0.0;
    }
    window->BtnDisconnectClick();
    destroy_station_windows();
    Form1 = nullptr;
    window.reset();
    qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
}
BENCHMARK(BM_StatusPollOverPty)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
