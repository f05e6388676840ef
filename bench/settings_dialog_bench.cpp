// Opening the settings dialog (shown, its pages filled from the settings,
// hidden again) beside opening a plain dialog holding as many widgets, in
// pairs. The dialog lists the MIDI devices only when the stored foot switch
// names one, and once: with no foot switch, and with a MIDI foot switch
// after the first opening, no MIDI client is opened.

#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"
#include "support/ratio_summary.h"
#include "support/windowed_bench_main.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int pairs = 9;
constexpr int openings_per_pair = 5;

void open_and_close(QDialog &dialog)
{
    dialog.show();
    QCoreApplication::processEvents();
    dialog.hide();
    QCoreApplication::processEvents();
}

// A dialog with `widgets` labels on twelve pages, as the settings dialog
// has its controls.
std::unique_ptr<QDialog> plain_dialog(int widgets)
{
    auto dialog = std::make_unique<QDialog>();
    auto *layout = new QGridLayout(dialog.get());
    auto *pages = new QTabWidget(dialog.get());
    layout->addWidget(pages);
    const int per_page = widgets / 12 + 1;
    for (int p = 0; p < 12 && widgets > 0; ++p) {
        auto *page = new QWidget;
        auto *grid = new QGridLayout(page);
        for (int i = 0; i < per_page && widgets > 0; ++i, --widgets)
            grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(i)), i / 4, i % 4);
        pages->addTab(page, QStringLiteral("Page %1").arg(p));
    }
    dialog->setFixedSize(1018, 601);
    return dialog;
}

void open_settings(benchmark::State &state, const char *footswitch, const std::string &what)
{
    Messages.assign_defaults();
    TForm1 window;
    Form1 = &window;
    create_station_windows();
    window.settings.footswitch = QString::fromLatin1(footswitch);
    Tform_settings *settings = form_settings();
    open_and_close(*settings); // the first opening lists a MIDI foot switch's devices, once
    const int widgets = int(settings->findChildren<QWidget *>().size());
    const std::unique_ptr<QDialog> plain = plain_dialog(widgets);
    open_and_close(*plain);
    bench_ratio::Pairs f;
    for (auto _ : state) {
        f = bench_ratio::time_pairs([&] { open_and_close(*settings); }, [&] { open_and_close(*plain); }, pairs,
                                    openings_per_pair);
        state.SetIterationTime(f.ours / 1000);
    }
    state.counters["widgets"] = widgets;
    state.counters["ms_per_opening"] = f.ours;
    state.counters["plain_ms_per_opening"] = f.reference;
    bench_ratio::report(state, what, "opening a plain dialog with as many widgets", f.ratios, 0);
    destroy_station_windows();
    Form1 = nullptr;
}

void BM_OpenSettingsWithoutFootSwitch(benchmark::State &state)
{
    open_settings(state, "-", "opening the settings dialog, no foot switch");
}

void BM_OpenSettingsWithMidiFootSwitch(benchmark::State &state)
{
    open_settings(state, "Pedal USB MIDI", "opening the settings dialog again, a MIDI foot switch stored");
}

} // namespace

BENCHMARK(BM_OpenSettingsWithoutFootSwitch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSettingsWithMidiFootSwitch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The station's settings and files go to a home of the bench's own.
int main(int argc, char **argv) { return station_bench::run_benchmarks(argc, argv); }
