#include "core/link/frames.h"
#include "core/link/input_splitter.h"
#include "support/ratio_summary.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

#include <cstring>

namespace {

// A realistic receive stream: mostly 66-byte curve samples, status answers
// every few samples, now and then a result dataset, a display frame and a
// little line noise.
QByteArray realistic_stream(qsizetype bytes)
{
    const QByteArray sample = QByteArray("\x06" "0") + "   12.3456" + "    0.0000" + "    123.456" + "0" + "40" +
                              "0000" + "00A1" + "   1500.00" + "     12.345" + "\x08";
    const QByteArray status = command_frame("R   12.345   15.000    0.000   10.000    123.4 0000000");
    const QByteArray result = QByteArray("\x0E") + QByteArray(180, 'r') + "\x0F";
    const QByteArray display = QByteArray("\x05") + "Z0" + "\x07";
    QByteArray out;
    out.reserve(bytes + 512);
    int n = 0;
    while (out.size() < bytes) {
        out.append(sample);
        if (++n % 5 == 0)
            out.append(status);
        if (n % 200 == 0)
            out.append(result);
        if (n % 500 == 0)
            out.append(display).append("noise");
    }
    return out;
}

struct CountingSink : FrameSink {
    qsizetype frames = 0;
    void answer_frame(QByteArrayView) override { ++frames; }
    void display_frame(QByteArrayView) override { ++frames; }
    void graph_sample_frame(QByteArrayView) override { ++frames; }
    void result_frame(QByteArrayView) override { ++frames; }
};

void BM_SplitterRealisticMix(benchmark::State &state)
{
    const QByteArray stream = realistic_stream(state.range(0));
    CountingSink sink;
    for (auto _ : state) {
        // Call by call, as the ticks do, each call limited to 31 answers and
        // samples; the rest is taken up from where the last call ended.
        QByteArrayView rest(stream);
        while (!rest.isEmpty()) {
            const qsizetype consumed = split_frames(rest, sink);
            if (consumed == 0)
                break;
            rest = rest.sliced(consumed);
        }
        benchmark::DoNotOptimize(sink.frames);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_SplitterRealisticMix)->Arg(32 * 1024)->Arg(1 << 20);

// The same buffer through the in-place buffer splitting the tick uses
// (front released without moving the rest).
void BM_SplitterInPlaceBuffer(benchmark::State &state)
{
    const QByteArray stream = realistic_stream(state.range(0));
    CountingSink sink;
    for (auto _ : state) {
        QByteArray buffer = stream;
        buffer.detach();
        while (!buffer.isEmpty()) {
            const qsizetype before = buffer.size();
            split_buffer(buffer, sink);
            if (buffer.size() == before)
                break;
        }
        benchmark::DoNotOptimize(sink.frames);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_SplitterInPlaceBuffer)->Arg(32 * 1024)->Arg(1 << 20);

// Baseline: a plain memchr scan for the ETX bytes of the same buffer.
void BM_MemchrScan(benchmark::State &state)
{
    const QByteArray stream = realistic_stream(state.range(0));
    for (auto _ : state) {
        const char *p = stream.constData();
        const char *end = p + stream.size();
        qsizetype hits = 0;
        while (p < end) {
            const void *hit = std::memchr(p, frame_byte::BS, size_t(end - p));
            if (!hit)
                break;
            ++hits;
            p = static_cast<const char *>(hit) + 1;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_MemchrScan)->Arg(32 * 1024)->Arg(1 << 20);

// The figure: the splitter's time over a memchr scan of the same 1 MiB, in
// pairs of 20 passes each (the scan is the floor any splitter has to pay).
void BM_SplitterBesideMemchr(benchmark::State &state)
{
    const QByteArray stream = realistic_stream(1 << 20);
    CountingSink sink;
    auto seconds_of = [](auto &&pass) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i)
            pass();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    for (auto _ : state) {
        const double split = seconds_of([&] {
            QByteArrayView rest(stream);
            while (!rest.isEmpty()) {
                const qsizetype consumed = split_frames(rest, sink);
                if (consumed == 0)
                    break;
                rest = rest.sliced(consumed);
            }
            benchmark::DoNotOptimize(sink.frames);
        });
        const double scan = seconds_of([&] {
            const char *p = stream.constData();
            const char *end = p + stream.size();
            qsizetype hits = 0;
            while (p < end) {
                const void *hit = std::memchr(p, frame_byte::BS, size_t(end - p));
                if (!hit)
                    break;
                ++hits;
                p = static_cast<const char *>(hit) + 1;
            }
            benchmark::DoNotOptimize(hits);
        });
        ratios.push_back(split / scan);
    }
    bench_ratio::report(state, "splitter time", "memchr scan for the frame ends of the same bytes", ratios, 0);
}
BENCHMARK(BM_SplitterBesideMemchr)->Iterations(7);

} // namespace

BENCHMARK_MAIN();
