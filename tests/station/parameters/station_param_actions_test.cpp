// The station's parameter-file load and offset average without any window:
// against the simulated sensor over its pseudo-terminal, with every limit on
// the station's ManualClock. The ticks are driven by the test, as fast as the
// simulator answers, so 500 status records take a fraction of a second.
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/station.h"

#include "sensor_sim.h"
#include "support/test_support.h"
#include "support/tick_paced_clock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

class StationParamActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        sensor_sim::SimOptions options;
        options.pty = true;
        sim = std::make_unique<sensor_sim::SensorSim>(options);
        sim->model().calib[0].value = 20000; // the offset's deviation needs calibration parameter 0
        sim->model().calib[0].max = 0xFFFF;
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        clock.set(1'000'000);
        station.set_clock(clock);
        // The handshake's answer comes in through the heartbeat's tick; once
        // connected, the test ticks on its own. The clock moves only where
        // the test moves it: those ticks may come fast.
        station.heartbeat().set_interval(brisvane_test::fast_tick_ms);
        station.heartbeat().start();
        station.start_connect(sim->pty_path());
        ASSERT_TRUE(brisvane_test::wait_until(
            [&] { return station.connect_step() != Station::ConnectStep::serial_handshake; }, std::chrono::seconds(30)));
        station.heartbeat().stop();
        ASSERT_TRUE(tick_until([&] { return !station.link.sequence_running(); })) << "not identified";
        ASSERT_TRUE(station.timer2_enabled);
    }

    void TearDown() override { station.disconnect_sensor(); }

    // One tick after the simulator has had its turn.
    void tick()
    {
        QCoreApplication::processEvents();
        QThread::usleep(200);
        QCoreApplication::processEvents();
        station.tick();
    }
    bool tick_until(const std::function<bool()> &done, int ticks = 20000)
    {
        for (int i = 0; i < ticks; ++i) {
            if (done())
                return true;
            tick();
        }
        return done();
    }
    // Commands from the station, without frame bytes and checksum.
    QStringList commands(const char *prefix) const
    {
        QStringList out;
        for (const QByteArray &frame : sim->received()) {
            const QByteArray body = frame.mid(1, frame.size() - 4);
            if (body.startsWith(prefix))
                out << QString::fromLatin1(body);
        }
        return out;
    }
    static ParamUploadValue value(bool calibration, int number, int32_t v)
    {
        ParamUploadValue u;
        u.calibration = calibration;
        u.number = number;
        u.value = v;
        return u;
    }

    StationSettings settings;
    ManualClock clock;
    Station station{settings};
    std::unique_ptr<sensor_sim::SensorSim> sim;
};

TEST_F(StationParamActions, LoadHandsEachValueToThePollAndTheStoreFollowsItsEnd)
{
    QSignalSpy progress(&station, &Station::param_load_progress);
    QSignalSpy ends(&station, &Station::param_load_finished);
    std::vector<ParamUploadValue> values{value(false, 0x01, 9), value(false, 0x0B, 40)};
    values.push_back(value(false, 0x00, station.link.params[0x00].Value)); // held already: no upload
    ParamUploadValue text;
    text.calibration = true;
    text.number = 0xF0;
    text.text = QStringLiteral("NEW NAME        ");
    values.push_back(text);
    ASSERT_TRUE(station.load_param_values(values, Station::StoreAfterLoad::Parameters));
    EXPECT_TRUE(station.param_load_running());
    EXPECT_EQ(station.link.params[0x0B].Value, station.link.params[0x0B].original_value)
        << "the second value waits for the first to be queued";
    EXPECT_FALSE(station.load_param_values({value(false, 0x01, 5)})) << "a second load while one runs";

    ASSERT_TRUE(tick_until([&] { return !ends.isEmpty(); }));
    EXPECT_EQ(ends[0][0].value<Station::ActionEnd>(), Station::ActionEnd::Done);
    EXPECT_EQ(station.last_param_load_end(), Station::ActionEnd::Done);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last()[0].toInt(), 4);
    EXPECT_EQ(progress.last()[1].toInt(), 4);
    EXPECT_TRUE(station.link.param_save_request) << "the store is asked for once every value is queued";
    EXPECT_FALSE(station.link.calib_param_save_request);

    ASSERT_TRUE(tick_until([&] { return !station.link.param_save_request; })) << "the store was not acknowledged";
    EXPECT_EQ(commands("PS"), QStringList({"PS000100000009", "PS000B00000028"}));
    EXPECT_EQ(commands("CS00F0").size(), 1);
    EXPECT_EQ(commands("PW").size(), 1);
    EXPECT_EQ(commands("CW").size(), 0);
    EXPECT_EQ(sim->model().params[0x01].value, 9);
    EXPECT_EQ(sim->model().params[0x0B].value, 40);
    EXPECT_EQ(sim->model().calib[0xF0].text, "NEW NAME        ");
}

TEST_F(StationParamActions, ALoadWhoseAcknowledgementNeverComesFailsAtItsLimit)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds limit;
        int64_t fails_after_ms; // on the station's clock
        Station::ActionFailure failure;
    };
    // The transmitter gives a silent sensor up after six answer limits; a
    // shorter wait limit of the load ends it before.
    const Case cases[] = {
        {"the load's limit", 2000ms, 2000, Station::ActionFailure::TimeLimit},
        {"the transmitter's limit", 30000ms, 6000, Station::ActionFailure::LinkLost},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh link: the first one leaves the sensor silent.
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
            ASSERT_FALSE(HasFatalFailure());
        }
        station.param_wait_limit = c.limit;
        QSignalSpy ends(&station, &Station::param_load_finished);
        // The sensor falls silent; once the poll stands (a command waits for
        // its answer on the clock), the load's first value is never queued.
        sim->set_silent(true);
        for (int i = 0; i < 20; ++i)
            tick();
        const int64_t start = clock.now_ms();
        ASSERT_TRUE(station.load_param_values({value(false, 0x01, 9)}, Station::StoreAfterLoad::Parameters));
        for (int i = 0; i < 20; ++i)
            tick();
        EXPECT_TRUE(ends.isEmpty()) << "real time does not count";
        // Just before the limit the load still waits.
        while (clock.now_ms() - start < c.fails_after_ms - 100) {
            clock.advance(50);
            tick();
        }
        EXPECT_TRUE(ends.isEmpty());
        ASSERT_TRUE(tick_until([&] {
            clock.advance(10);
            return !ends.isEmpty();
        }, 1000));
        EXPECT_LE(clock.now_ms() - start, c.fails_after_ms + 1100);
        EXPECT_EQ(ends[0][0].value<Station::ActionEnd>(), Station::ActionEnd::Failed);
        EXPECT_EQ(ends[0][1].value<Station::ActionFailure>(), c.failure);
        EXPECT_FALSE(station.param_load_running());
        EXPECT_FALSE(station.link.param_save_request) << "a failed load is not stored";
    }
}

TEST_F(StationParamActions, OffsetAveragesTheNext500StatusRecords)
{
    QSignalSpy ends(&station, &Station::offset_finished);
    QSignalSpy progress(&station, &Station::offset_progress);
    sim->model().live.ad_raw = 0x00812345;
    ASSERT_TRUE(tick_until([&] { return commands("RR").size() > 5; }));
    ASSERT_EQ(station.start_offset(), Station::OffsetStart::Started);
    EXPECT_EQ(station.start_offset(), Station::OffsetStart::Running);
    ASSERT_TRUE(tick_until([&] { return !ends.isEmpty(); }));
    EXPECT_EQ(ends[0][0].value<Station::ActionEnd>(), Station::ActionEnd::Done);
    EXPECT_EQ(station.offset_average().ad_calc_average_count, 500);
    EXPECT_EQ(station.link.calib_params[2].Value, 0x00812345);
    EXPECT_EQ(station.link.calib_params[3].Value, 20971); // 3200 x 2^17 / 20000
    EXPECT_FALSE(station.offset_running());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last()[0].toInt(), 500);

    // Without calibration parameter 0 there is no deviation: refused.
    station.link.calib_params[0].Value = 0;
    EXPECT_EQ(station.start_offset(), Station::OffsetStart::NoCalibration);
    EXPECT_FALSE(station.offset_running());
}

TEST_F(StationParamActions, AnOffsetWithoutRecordsFailsAtItsLimit)
{
    QSignalSpy ends(&station, &Station::offset_finished);
    station.param_wait_limit = 3000ms;
    ASSERT_EQ(station.start_offset(), Station::OffsetStart::Started);
    // A sensor fallen silent sends no more records.
    sim->set_silent(true);
    clock.advance(2990);
    tick();
    EXPECT_TRUE(ends.isEmpty());
    clock.advance(10);
    tick();
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends[0][0].value<Station::ActionEnd>(), Station::ActionEnd::Failed);
    EXPECT_EQ(ends[0][1].value<Station::ActionFailure>(), Station::ActionFailure::TimeLimit);
    EXPECT_EQ(station.link.calib_params[2].Value, station.link.calib_params[2].original_value) << "nothing taken";
}

TEST_F(StationParamActions, AbortEndsTheLoadAndTheOffsetAtOnce)
{
    QSignalSpy load_ends(&station, &Station::param_load_finished);
    QSignalSpy offset_ends(&station, &Station::offset_finished);
    sim->options().answer_delay_ms = 100;
    const int32_t offset_before = station.link.calib_params[2].Value;
    ASSERT_TRUE(station.load_param_values({value(false, 0x01, 9), value(false, 0x0B, 40)},
                                          Station::StoreAfterLoad::Parameters));
    ASSERT_EQ(station.start_offset(), Station::OffsetStart::Started);
    for (int i = 0; i < 5; ++i)
        tick();
    ASSERT_TRUE(station.param_load_running());
    ASSERT_TRUE(station.offset_running());

    station.abort_actions();
    ASSERT_EQ(load_ends.size(), 1);
    ASSERT_EQ(offset_ends.size(), 1);
    EXPECT_EQ(load_ends[0][0].value<Station::ActionEnd>(), Station::ActionEnd::Aborted);
    EXPECT_EQ(offset_ends[0][0].value<Station::ActionEnd>(), Station::ActionEnd::Aborted);
    EXPECT_FALSE(station.param_load_running());
    EXPECT_FALSE(station.offset_running());
    EXPECT_FALSE(station.offset_average().ad_calc_average);
    EXPECT_FALSE(station.link.param_save_request) << "an aborted load is not stored";

    // Ticks go on without either: the second value is never set, the offset
    // never taken, and nothing ends twice.
    sim->options().answer_delay_ms = 0;
    ASSERT_TRUE(tick_until([&] { return commands("RR").size() > 40; }));
    EXPECT_EQ(station.link.params[0x0B].Value, station.link.params[0x0B].original_value);
    EXPECT_EQ(station.link.calib_params[2].Value, offset_before);
    EXPECT_EQ(commands("PW").size(), 0);
    EXPECT_EQ(load_ends.size(), 1);
    EXPECT_EQ(offset_ends.size(), 1);
    // Each starts again afterwards.
    EXPECT_TRUE(station.load_param_values({}));
    EXPECT_EQ(station.start_offset(), Station::OffsetStart::Started);
    station.abort_actions();
}

} // namespace
