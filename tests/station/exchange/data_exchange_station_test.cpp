// The station serves the data-exchange folder itself while a sensor is
// connected, without a window: a request file reaches the target the owner
// set, and what the folder refuses becomes a status note.
#include "core/exchange/data_exchange.h"
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/station.h"
#include "sensor_sim.h"
#include "support/test_support.h"
#include "support/tick_paced_clock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// Keeps the part numbers and ignores the other requests. It writes through a pointer into the
// test's own list, because the station takes ownership of the target and the test still has to
// read what arrived.
struct PartNumberTarget : DataExchangeTarget {
    QStringList *part_numbers = nullptr;
    explicit PartNumberTarget(QStringList &seen) : part_numbers(&seen) {}

    void request_parameter(int, int32_t) override {}
    void set_part_number(const QString &text) override { *part_numbers << text; }
    void set_batch(const QString &) override {}
    void set_part_name(const QString &) override {}
    void set_comment(const QString &) override {}
    void register_value_receiver(uint32_t) override {}
    void register_graph_receiver(uint32_t) override {}
    void graph_recording(bool) override {}
    void results_recording(bool) override {}
    void export_results_automatically() override {}
    void clear_results_and_long_term_file() override {}
    void request_zero() override {}
    void request_reset() override {}
    void refresh_parameter_pages() override {}
    int digital_in_changed() const override { return 0; }
    void set_digital_in_changed(int) override {}
    int digital_out() const override { return 0; }
};

class DataExchangeStation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clock and target are in place before the heartbeat starts, so no tick runs with other
        // ones.
        clock.set(1'000'000);
        station.set_clock(clock);
        station.set_exchange_target(std::make_unique<PartNumberTarget>(part_numbers));
        sensor_sim::SimOptions options;
        options.pty = true;
        sim = std::make_unique<sensor_sim::SensorSim>(options);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        station.heartbeat().start();
        station.start_connect(sim->pty_path());
        // Identification has to end first, so that each test begins with a connected sensor and no
        // sequence on the link.
        ASSERT_TRUE(wait_until([&] { return station.timer2_enabled && !station.link.sequence_running(); }, 30s));
    }
    void TearDown() override
    {
        // The heartbeat stops first so no tick meets a link being closed. The disconnect belongs
        // here because members are destroyed in reverse order: the simulator goes before the
        // station.
        station.heartbeat().stop();
        station.disconnect_sensor();
    }
    // Ticks run while the station's clock moves on by 50 ms after each.
    bool advance_until(const std::function<bool()> &done)
    {
        // ManualClock moves only when told, so waiting alone would leave whatever the station
        // times by it standing still.
        return brisvane_test::advance_until(station, clock, done);
    }

    // Settings and clock are declared before the station, which uses both, and so outlive it.
    StationSettings settings;
    ManualClock clock;
    Station station{settings};
    std::unique_ptr<sensor_sim::SensorSim> sim;
    QStringList part_numbers;
};

TEST_F(DataExchangeStation, ARequestFileIsServedByTheTickAndDeletedOnceServed)
{
    const QString folder = brisvane_test::test_home() + "/station_exchange";
    // The mode is set explicitly afterwards, because mkpath leaves an existing folder's mode alone
    // and the umask shapes a new one's. With 0700 only the owner may write, which the service
    // demands.
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // The path is set after the station was built and connected; the station picks up the change
    // from the shared settings.
    settings.dataexchange_path = folder;
    QFile request(folder + "/kq_param.kqa");
    ASSERT_TRUE(request.open(QIODevice::WriteOnly));
    // The key is padded to ten columns and the argument starts in the eleventh. The line end is
    // not part of the part number.
    request.write(QByteArray("0x8000").leftJustified(10, ' ') + "A-4711\r\n");
    // Closing flushes the line to disk before a tick looks at the file.
    request.close();

    ASSERT_TRUE(advance_until([&] { return !part_numbers.isEmpty(); }));
    EXPECT_EQ(part_numbers, QStringList{"A-4711"});
    EXPECT_FALSE(QFile::exists(request.fileName()));
}

TEST_F(DataExchangeStation, AFolderOthersMayWriteIsRefusedWithANote)
{
    const QString folder = brisvane_test::test_home() + "/station_exchange_open";
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    settings.dataexchange_path = folder;
    // The spy has to listen before the first tick, or an early note would be missed.
    QSignalSpy notes(&station, &Station::status_note);
    ASSERT_TRUE(advance_until([&] { return !notes.isEmpty(); }));
    EXPECT_FALSE(notes.at(0).at(0).toString().isEmpty());
    EXPECT_TRUE(part_numbers.isEmpty());
}

} // namespace
