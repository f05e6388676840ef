/*
 * Builds synthetic 164-byte sensor frames and feeds them one by one to a real main window, timing
 * how long it takes to absorb them. Each benchmark iteration does this twice with the same frames,
 * once with automatic saving on and once with it off, and keeps the ratio of the two times. Every
 * run gets a new window and temporary folder, so neither rows nor files carry over. The main
 * function points the environment at private folders before the application object exists.
 */
#include "core/results/datetime_stamp.h"
#include "app/main_window.h"
#include "support/ratio_summary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int results_per_run = 10000;

// Offsets given to put count from 1, so the last field (154, width 10) fills indexes 153 to 162
// and ends just before the closing byte at 163. Text is right-aligned with spaces; anything wider
// than its field would lose its tail.
QByteArray result_frame(int i)
{
    QByteArray f(164, ' ');
    f[0] = 0x0E;
    f[1] = 'A';
    f[163] = 0x0F;
    auto put = [&f](int first, int width, const QByteArray &text) {
        const QByteArray aligned = text.rightJustified(width, ' ');
        for (int k = 0; k < width; ++k)
            f[first - 1 + k] = aligned[k];
    };
    // Cycles every 100 frames: i = 250 gives 10 + 50 * 0.01, written as "10.50".
    put(3, 10, QByteArray::number(10 + (i % 100) * 0.01, 'f', 2));
    put(13, 10, "0.25");
    put(23, 10, "6.125");
    put(33, 11, QByteArray::number(i % 360));
    // Frames 0, 7, 14 and so on carry "0012", the others "0000".
    put(44, 4, i % 7 ? "0000" : "0012");
    put(48, 12, "SN000123");
    put(60, 10, "1500");
    put(70, 10, "10");
    put(80, 10, "700");
    put(90, 11, "12.5");
    put(101, 11, "0");
    put(112, 11, "6.25");
    put(123, 11, "45.5");
    put(134, 10, "3.5");
    put(144, 10, "1.0");
    put(154, 10, "2.0");
    return f;
}

// 10,000 results from the sensor, one per tick, into the shown results grid
// (model and view) and, when asked, the daily result file. The seconds the
// results took (the window's set-up not counted); < 0 when one was lost.
double append_results(const std::vector<QByteArray> &frames, bool daily_file)
{
    QTemporaryDir folder;
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->calib_params[5].implemented = true;
    window->calib_params[5].Value = 20;
    window->calib_params[6].implemented = true;
    window->calib_params[6].Value = 0x80;
    window->update_torque_range();
    window->findChild<QLabel *>("xlb_serial")->setText("SN000123");
    window->settings.auto_save_results = daily_file ? 1 : 0;
    window->settings.auto_save_results_path = folder.path();
    window->btnresultsplayClick();
    window->StringGrid_results->show();
    window->resize(1024, 700);
    QApplication::processEvents();
    const double start = to_date_time_value(QDateTime(QDate(2024, 3, 5), QTime(8, 0)));

    QElapsedTimer t;
    t.start();
    // Times are fractions of a day, so results lie one second apart; 10,000 of them run from
    // 08:00:00 to 10:46:39, within one date. Handling events after each result keeps the window's
    // pending work inside the measured time.
    for (int i = 0; i < results_per_run; ++i) {
        window->handle_sensor_result(frames[size_t(i)], start + i / 86400.0);
        QApplication::processEvents();
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;

    // Counted before the window is destroyed; Form1 is cleared afterwards so it does not dangle
    // between runs.
    const bool all = window->result_count() == results_per_run;
    window.reset();
    Form1 = nullptr;
    return all ? seconds : -1;
}

// Pairs: the grid and the daily file, then the grid alone. The iteration time
// is the first; the figure is what the daily file adds.
void BM_ResultsIntoGridAndDailyFileBesideGridAlone(benchmark::State &state)
{
    std::vector<QByteArray> frames;
    for (int i = 0; i < results_per_run; ++i)
        frames.push_back(result_frame(i));
    std::vector<double> ratios;
    for (auto _ : state) {
        const double with_file = append_results(frames, true);
        const double grid_only = append_results(frames, false);
        if (with_file < 0 || grid_only < 0) {
            state.SkipWithError("results missing from the grid");
            return;
        }
        state.SetIterationTime(with_file);
        ratios.push_back(with_file / grid_only);
        // Counters are overwritten each iteration, so the last pair's rates are reported, while
        // the ratios cover all pairs.
        state.counters["grid_and_file_results_per_s"] = results_per_run / with_file;
        state.counters["grid_results_per_s"] = results_per_run / grid_only;
    }
    state.SetItemsProcessed(state.iterations() * results_per_run);
    bench_ratio::report(state, "results into the grid and the daily file", "the same results into the grid alone",
                        ratios, 0);
}
BENCHMARK(BM_ResultsIntoGridAndDailyFileBesideGridAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The station's files go to a private folder, not the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    QDir().mkpath(home.path() + "/runtime");
    // Qt expects the runtime directory to be accessible by its owner only.
    QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
