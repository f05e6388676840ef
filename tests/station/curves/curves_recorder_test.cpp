#include "core/curves/curve_recorder.h"
#include "core/curves/snug_torque.h"
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/values/units.h"
#include "sample_frames.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

using namespace curves_test;

namespace {

// The settings and sensor tables a recorder reads, as the station holds them.
struct RecorderInputs {
    StationSettings settings;
    ParamTable params{};
    ParamTable calib_params{};
    TorqueScale scale;
    ManualClock clock;
    RecorderSources sources() { return {settings, params, calib_params, scale}; }
};

// A recorder on its own curve model, recording (started as the station
// starts it, past the start's settling time), with the snug evaluation at
// each curve end as the main window wires it.
struct Station : RecorderInputs {
    CurveChart chart;
    SnugEditor snug{chart};
    int curve_ends = 0;
    int curve_starts = 0;
    int borders = 0;
    std::vector<SampleRecord> passed;
    CurveRecorder recorder{chart, sources()};
    int sequence = 0;

    Station()
    {
        recorder.set_clock(clock);
        start();
        QObject::connect(&recorder, &CurveRecorder::curve_started, [this] {
            ++curve_starts;
            snug.reset();
        });
        QObject::connect(&recorder, &CurveRecorder::show_border, [this] { ++borders; });
        QObject::connect(&recorder, &CurveRecorder::curve_ended, [this] {
            ++curve_ends;
            snug.evaluate(true);
        });
        QObject::connect(&recorder, &CurveRecorder::sample_passed_on,
                         [this](const SampleRecord &r) { passed.push_back(r); });
    }

    void start()
    {
        recorder.start_recording();
        clock.advance(CurveRecorder::start_delay_ms);
    }
    void feed(const QByteArray &f) { recorder.handle_frame(f); }
    void feed_idle(bool with_speed = false) { feed(idle(sequence++, with_speed)); }
    void feed_sample(double torque, double angle, char code = '2', std::optional<double> speed = {},
                     int flags = 0)
    {
        FrameFields f;
        f.torque = std::to_string(torque).substr(0, 10);
        f.angle = std::to_string(angle).substr(0, 11);
        f.channel2 = "1.5";
        f.code = code;
        f.flags = flags;
        f.sequence = sequence++;
        if (speed) {
            f.with_speed = true;
            f.speed = std::to_string(*speed).substr(0, 10);
            f.power = "42.0";
        }
        feed(frame(f));
    }
    const ChartSeries &s(int n) const { return chart.series(n); }
};

} // namespace

TEST(CurvesRecorder, SimulatedTighteningDrawsOnePointPerSampleAtMultiplesOfTheStep)
{
    Station st;
    st.feed_idle();
    // Torque rises, dips (the snug region), rises to a peak, falls.
    const std::vector<double> torques{0.5, 1.0, 0.8, 0.9, 2.0, 3.0, 5.0, 4.0};
    for (size_t k = 0; k < torques.size(); ++k)
        st.feed_sample(torques[k], 10.0 * double(k), '2', k % 2 ? std::optional<double>(100.0 + double(k)) : std::nullopt);
    st.feed_idle();

    const size_t n = torques.size();
    ASSERT_EQ(st.s(1).count(), n);
    ASSERT_EQ(st.s(2).count(), n);
    EXPECT_EQ(st.s(13).count(), n);
    EXPECT_EQ(st.s(14).count(), n);
    for (size_t k = 0; k < n; ++k) {
        EXPECT_DOUBLE_EQ(st.s(2).x(k), double(k + 1) * 0.0015) << k; // code 2: 1.5 ms
        EXPECT_DOUBLE_EQ(st.s(2).y(k), torques[k]);
        EXPECT_DOUBLE_EQ(st.s(1).x(k), 10.0 * double(k));
    }
    // Speed and power only from the 66-byte frames (odd samples).
    ASSERT_EQ(st.s(5).count(), n / 2);
    ASSERT_EQ(st.s(9).count(), n / 2);
    EXPECT_EQ(st.s(7).count(), n / 2);
    EXPECT_EQ(st.s(11).count(), n / 2);
    EXPECT_DOUBLE_EQ(st.s(5).x(0), st.s(2).x(1));
    EXPECT_DOUBLE_EQ(st.s(5).y(0), 101.0);
    EXPECT_DOUBLE_EQ(st.s(9).y(0), 42.0);

    // Snug point: walk back from the peak (index 6) over rising steps to 2.
    EXPECT_EQ(st.curve_ends, 1);
    EXPECT_EQ(st.snug.max_point(), 6);
    EXPECT_EQ(st.snug.snug_point(), 2);
    ASSERT_EQ(st.s(18).count(), 2u);
    EXPECT_DOUBLE_EQ(st.s(18).y(0), 0.8);
    EXPECT_DOUBLE_EQ(st.s(18).x(0), st.s(2).x(2));
    EXPECT_DOUBLE_EQ(st.s(18).y(1), 5.0);
    EXPECT_DOUBLE_EQ(st.s(17).x(1), 60.0);
    EXPECT_EQ(st.recorder.err_count, 0);
}

// The save is due while the curve is whole in the actual set, after its
// evaluation; recording goes on for the next curve.
TEST(CurvesRecorder, CurveEndWithAutomaticSavingSignalsTheSaveWithTheCurveWhole)
{
    Station st;
    st.settings.auto_save_graph = 1;
    std::vector<size_t> saved_samples;
    int ends_at_save = -1;
    QObject::connect(&st.recorder, &CurveRecorder::save_due, [&] {
        saved_samples.push_back(st.s(2).count());
        ends_at_save = st.curve_ends;
    });
    st.feed_idle();
    st.feed_sample(1, 1);
    st.feed_sample(2, 2);
    EXPECT_TRUE(saved_samples.empty());
    st.feed_idle();
    EXPECT_EQ(saved_samples, std::vector<size_t>{2u});
    EXPECT_EQ(ends_at_save, 1) << "the save follows the evaluation";
    EXPECT_TRUE(st.recorder.graph_on);
    st.feed_sample(3, 3);
    EXPECT_EQ(st.s(2).count(), 1u) << "the next curve is recorded";
}

TEST(CurvesRecorder, WithRecordingOffNothingIsDrawnButTheSnugEvaluationRuns)
{
    Station st;
    st.recorder.stop_recording();
    st.settings.auto_save_graph = 1;
    QSignalSpy saves(&st.recorder, &CurveRecorder::save_due);
    st.feed_idle();
    st.sequence += 5; // a gap that must not count
    st.feed_sample(1, 1);
    st.feed_idle();
    EXPECT_TRUE(st.chart.set_empty(SeriesSet::actual));
    EXPECT_EQ(st.curve_ends, 1);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(st.recorder.err_count, 0);
}

TEST(CurvesRecorder, SequenceNumbersWrapAndEachGapCountsOnce)
{
    Station st;
    st.feed_idle();
    st.sequence = 0xFFFE;
    st.feed_sample(1, 0); // first sample of the curve: never a gap
    st.feed_sample(1, 0); // FFFF
    st.feed_sample(1, 0); // 0000: consecutive
    EXPECT_EQ(st.recorder.err_count, 0);
    st.sequence = 5; // 0001..0004 missing: one gap
    st.feed_sample(1, 0);
    EXPECT_EQ(st.recorder.err_count, 1);
    st.sequence = 9;
    st.feed_sample(1, 0);
    st.feed_sample(1, 0);
    EXPECT_EQ(st.recorder.err_count, 2);
    EXPECT_EQ(st.s(2).count(), 6u);
    // The time counts drawn samples only.
    EXPECT_DOUBLE_EQ(st.s(2).x(5), 6 * 0.0015);
}

TEST(CurvesRecorder, ErrorAndMalformedSamplesAreNeverDrawnAndCountAsGaps)
{
    Station st;
    st.feed_idle();
    st.feed_sample(1.0, 1);
    FrameFields e;
    e.torque = "E-12      ";
    e.sequence = st.sequence++;
    st.feed(frame(e));
    EXPECT_EQ(st.recorder.trqtest_errorstring, "E-12      ");
    st.feed_sample(2.0, 2);
    EXPECT_TRUE(st.recorder.trqtest_errorstring.isEmpty());
    st.feed(frame({}).left(20) + '\x08'); // truncated on the line
    st.sequence += 1;                      // its sequence number is lost with it
    st.feed_sample(3.0, 3);
    st.feed_idle();

    EXPECT_EQ(st.s(2).count(), 3u);
    for (size_t i = 0; i < st.s(2).count(); ++i)
        EXPECT_LT(st.s(2).y(i), 100.0);
    EXPECT_DOUBLE_EQ(st.s(18).y(1), 3.0); // the peak is a real sample
    EXPECT_EQ(st.snug.max_point(), 2);
    // The error sample is still passed on with its marker value.
    ASSERT_GE(st.passed.size(), 3u);
    EXPECT_EQ(st.passed[2].trq1, 9999999998.0);
}

TEST(CurvesRecorder, ErrorSampleCountsTheGapOnlyInsideACurve)
{
    Station st;
    st.feed_idle();
    st.feed_sample(1, 1);
    FrameFields e;
    e.torque = "E-1       ";
    e.sequence = st.sequence++;
    st.feed(frame(e));
    EXPECT_EQ(st.recorder.err_count, 1);
    st.feed_idle();
    e.sequence = st.sequence++;
    st.feed(frame(e));
    EXPECT_EQ(st.recorder.err_count, 1); // between curves: not counted
}

TEST(CurvesRecorder, TenGapsRaiseTheAlarmOnceAndStopRecording)
{
    Station st;
    QSignalSpy alarms(&st.recorder, &CurveRecorder::lost_samples);
    st.feed_idle();
    st.feed_sample(1, 0);
    for (int gap = 1; gap <= 9; ++gap) {
        st.sequence += 2;
        st.feed_sample(1, 0);
    }
    EXPECT_EQ(st.recorder.err_count, 9);
    EXPECT_EQ(alarms.count(), 0);
    st.sequence += 2;
    st.feed_sample(1, 0);
    EXPECT_EQ(alarms.count(), 1);
    EXPECT_EQ(st.s(2).count(), 11u); // the tenth gap's sample is drawn
    EXPECT_FALSE(st.recorder.graph_on);
    st.sequence += 2;
    st.feed_sample(1, 0);
    EXPECT_EQ(st.s(2).count(), 11u); // nothing more: recording stopped
    EXPECT_EQ(alarms.count(), 1);

    // A new start counts afresh: one gap is no alarm.
    st.start();
    st.feed_idle();
    st.feed_sample(1, 0);
    st.sequence += 2;
    st.feed_sample(1, 0);
    EXPECT_EQ(st.recorder.err_count, 1);
    EXPECT_EQ(alarms.count(), 1);
}

TEST(CurvesRecorder, CurveStartClearsTheActualSetAndSpeedComesOnlyWithItsFrame)
{
    Station st;
    st.feed_idle();
    st.feed_sample(1, 1, '0', 50.0);
    st.feed_idle();
    st.chart.series(3).add(1, 1); // a reference curve stays
    st.feed_sample(2, 2);         // 45 bytes after 66-byte frames
    EXPECT_EQ(st.curve_starts, 2);
    EXPECT_EQ(st.s(2).count(), 1u);
    EXPECT_EQ(st.s(5).count(), 0u);
    EXPECT_EQ(st.s(17).count(), 0u);
    EXPECT_EQ(st.s(3).count(), 1u);
}

TEST(CurvesRecorder, FlagBit6ShowsTheBorderAndTheAngleTriggerIsSetOnce)
{
    Station st;
    // Parameter 7 names the trigger torque in counts of the sensor's range:
    // 3200 of 32000 counts of a 20 N·m sensor (2E1) are 2 N·m.
    st.params[7].implemented = true;
    st.params[7].Value = 3200;
    st.scale.set_range(2, 0x80 + 1);
    st.feed_idle();
    st.feed_sample(1.0, 5);
    st.feed_sample(2.0, 7, '0', std::nullopt, 0x40);
    st.feed_sample(3.0, 9);
    EXPECT_EQ(st.borders, 1);
    EXPECT_TRUE(st.recorder.angle_triggered);
    EXPECT_DOUBLE_EQ(st.recorder.angle_trigger_value, 7.0);
}

TEST(CurvesRecorder, ExternalEncoderSuppliesTheAngleWhenTheSensorHasNone)
{
    Station st;
    st.settings.external_angle = true;
    st.feed_idle();
    st.feed_sample(1.0, 5);
    st.recorder.external_angle_value = 33.0;
    st.feed_sample(1.0, 6);
    EXPECT_DOUBLE_EQ(st.s(1).x(0), 0.0); // zeroed at the curve start
    EXPECT_DOUBLE_EQ(st.s(1).x(1), 33.0);
}

// Ten minutes of samples at the highest rate with the trigger held: the
// curve stops growing there and is ended and saved once, also when the
// trigger drops at last.
TEST(CurveRecorderLimit, ACurveStopsGrowingAtTenMinutesOfSamples)
{
    RecorderInputs inputs;
    inputs.settings.auto_save_graph = 1;
    CurveChart chart;
    CurveRecorder recorder{chart, inputs.sources()};
    QSignalSpy saves(&recorder, &CurveRecorder::save_due);
    recorder.set_clock(inputs.clock);
    recorder.start_recording();
    inputs.clock.advance(CurveRecorder::start_delay_ms);
    int ends = 0;
    int cut = 0;
    QObject::connect(&recorder, &CurveRecorder::curve_ended, [&] { ++ends; });
    QObject::connect(&recorder, &CurveRecorder::curve_cut_short, [&](int samples) { cut = samples; });
    SampleFrame s;
    s.kind = SampleKind::measuring;
    s.torque = 5;
    const int limit = CurveRecorder::default_curve_sample_limit;
    EXPECT_EQ(limit, 10 * 60 * 2000);
    for (int i = 0; i < limit + 5000; ++i) {
        s.sequence = i & 0xFFFF;
        s.angle = i * 0.01;
        recorder.handle_sample(s);
    }
    EXPECT_EQ(chart.series(actual_numbers.torque_time).count(), size_t(limit));
    EXPECT_EQ(chart.series(actual_numbers.torque_angle).count(), size_t(limit));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(cut, limit);
    EXPECT_EQ(saves.count(), 1);

    SampleFrame idle;
    idle.kind = SampleKind::idle;
    idle.sequence = (limit + 5000) & 0xFFFF;
    recorder.handle_sample(idle); // the real drop
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_TRUE(recorder.graph_on) << "the next curve is recorded";
}

