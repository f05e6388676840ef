/*
 * Drives a programming run against a simulated boot device and checks its outcome, its messages
 * and the bytes and flash pages that reach the device. A test sets up the device and the listing,
 * makes the run with its modes, starts it with a page file and steps a manual clock until the run
 * reports an end. The run reads the listing through a callback, so a device can be added while it
 * waits. Bytes cross a real pty, so tests let the device catch up with settle before they look at
 * what it received. Times are measured on the manual clock, which makes the limits on waits and
 * time-outs exact to a few steps.
 */
#include "vqboot_run_fixture.h"

#include <QFile>

using namespace vqboot_test;

namespace {

QList<int> range(int first, int last)
{
    QList<int> r;
    for (int p = first; p <= last; ++p)
        r.append(p);
    return r;
}

} // namespace

class VqbootProgrammingRun : public VqbootRunFixture {};

// The file has 1022 records, but only pages 64 to 1023 are sent: 960 are erased, and 958
// programmed because 100 and 500 lie in that range without a record.
TEST_F(VqbootProgrammingRun, AutomaticVq1RunProgramsEveryPageAndClosesWhenTheSensorIsBack)
{
    start_sim();
    list_sim();
    QList<int> pages = range(0, 1023);
    pages.removeOne(100);
    pages.removeOne(500);
    const QString file = write_page_file(dir.path(), "x.vq1", pages);
    make_run(true, true);
    ASSERT_TRUE(run->start(file));
    ASSERT_TRUE(drive_to_end());
    // The run can end while its exit frames are still unread on the pty; without this the checks
    // on the last bytes and on boot mode could come too early.
    settle();

    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
    EXPECT_TRUE(close_program);
    expect_flash(pages, 64, 1023);
    EXPECT_EQ(sim->erases(), 960);
    EXPECT_EQ(sim->programs(), 958);
    EXPECT_EQ(sim->protocol_errors(), 0);
    EXPECT_EQ(bytes_after_last_command(), exit_frames_direct()) << "exit frames byte for byte";
    EXPECT_FALSE(sim->in_boot_mode());
    EXPECT_FALSE(run->link().is_open());
    EXPECT_EQ(version, "V0412");
    EXPECT_EQ(statuses.last(), "Programming successful");
    EXPECT_EQ(colours.last(), StatusColour::Lime);
    EXPECT_EQ(progress.last(), 100);
    EXPECT_TRUE(statuses.contains("Erasing device"));
    EXPECT_TRUE(statuses.contains("Programming device"));
}

// Pages 64 to 100 make 37 programmed pages. The other pages up to 1023 must read 0xFF, so old
// content does not survive a file that covers only part of the range.
TEST_F(VqbootProgrammingRun, PagesWithoutRecordsAreErasedButNotProgrammed)
{
    start_sim();
    list_sim();
    const QList<int> pages = range(64, 100);
    make_run(false, false); // manual: stays open after success
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "part.vq1", pages)));
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
    EXPECT_FALSE(close_program);
    EXPECT_EQ(sim->programs(), 37);
    expect_flash(pages, 64, 1023);
}

TEST_F(VqbootProgrammingRun, Vq2RunPreparesTheTdSpindleThenProgramsPages0To1983)
{
    BootSimOptions o;
    o.start_in_normal_mode = true; // a TD spindle in normal operation
    start_sim(o);
    list_sim(usb_product::td_spindle);
    // Of the six records, 1984 and 2047 lie past the last sent page, 1983. That leaves four
    // programmed pages, and the two others must keep their old content.
    const QList<int> pages = {0, 1, 1000, 1983, 1984, 2047};
    make_run(true, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "UPDATE.VQ2", pages, 3)));
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
    EXPECT_TRUE(close_program) << "closes once the TD spindle is back";
    EXPECT_EQ(sim->empty_frames(), 22) << "two empty frames, then twenty more in direct mode";
    EXPECT_EQ(sim->erases(), 1984);
    EXPECT_EQ(sim->programs(), 4);
    expect_flash(pages, 0, 1983, 3);
    EXPECT_EQ(bytes_after_last_command(), exit_frames_direct());
}

TEST_F(VqbootProgrammingRun, ThroughControllerFramesCarryDelimiter10AndExitFramesPrecedeDirectOnes)
{
    BootSimOptions o;
    o.start_in_normal_mode = true;
    o.controller = true; // the TD spindle's port stays on the bus
    start_sim(o);
    // Only the normal link is listed, since the run talks to the device through the spindle's own
    // port and no boot device shows up.
    devices = device_record(normal_link(), usb_product::td_spindle);
    make_run(true, true, true);
    const QList<int> pages = {5, 6};
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq2", pages)));
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
    EXPECT_EQ(sim->empty_frames(), 2) << "no further empty frames through a controller";
    // Byte 1 of a frame, after the start byte, is the delimiter. The last seven frames are left
    // out because direct ones follow at the end; the closing bytes are compared as a whole below.
    for (const QByteArray &f : sim->frames().mid(0, sim->frames().size() - 7))
        EXPECT_EQ(f[1], '\x10');
    EXPECT_EQ(bytes_after_last_command(), exit_frames_controller());
    expect_flash(pages, 0, 1983);
}

// The device is in boot mode from the start and the file is a .vq1, yet the run must still find
// its port by the spindle's entry. The second spindle id is used here, so both ids are covered.
TEST_F(VqbootProgrammingRun, ThroughControllerVq1RunLooksTheTdSpindleUpFirst)
{
    BootSimOptions o;
    o.controller = true;
    start_sim(o);
    devices = device_record(normal_link(), usb_product::td_spindle_second);
    make_run(false, false, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
    EXPECT_EQ(sim->programs(), 1);
}

TEST_F(VqbootProgrammingRun, ThroughControllerWithoutAnyTdSpindleFindsNoDevice)
{
    // Neither a sim nor a listing is set up, so the search for the spindle finds nothing.
    make_run(false, false, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::NoBootDevice);
    EXPECT_EQ(statuses.last(), "No boot device found.");
}

TEST_F(VqbootProgrammingRun, DeviceThatStopsAnsweringFailsTheRunAfterTheExitFrames)
{
    BootSimOptions o;
    o.silent_after = 1 + 960 + 10; // connect, erase all, program ten pages
    start_sim(o);
    list_sim();
    // Pages 64 to 73 are programmed and page 74 gets no answer. That is 1 connect, 960 erases and
    // 11 program frames, then 3 exit frames: the run still tries to release the device after a
    // failure.
    const QList<int> pages = range(64, 200);
    make_run(true, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", pages)));
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Failed);
    EXPECT_FALSE(close_program);
    EXPECT_EQ(statuses.last(), "Programming failed!");
    EXPECT_EQ(colours.last(), StatusColour::Red);
    EXPECT_EQ(sim->programs(), 10);
    EXPECT_EQ(sim->frames().size(), 1 + 960 + 11 + 3) << "no page after the unanswered one";
    EXPECT_EQ(bytes_after_last_command(), exit_frames_direct());
    EXPECT_FALSE(run->link().is_open());
}

TEST_F(VqbootProgrammingRun, UnansweredConnectIsTriedThreeTimes)
{
    BootSimOptions o;
    o.silent_after = 0;
    start_sim(o);
    list_sim();
    make_run(true, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    const int64_t started = clock.now_ms();
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Failed);
    // Three connects and three exit frames. With at least 1000 ms of waiting for each connect, the
    // run cannot end before 3000 ms.
    EXPECT_EQ(sim->frames().size(), 3 + 3);
    EXPECT_GE(clock.now_ms() - started, 3 * 1000);
    EXPECT_EQ(sim->erases(), 0);
    // The range 64 to -1 is empty, so each page must hold its old content.
    expect_flash({}, 64, -1);
}

TEST_F(VqbootProgrammingRun, ReplyLaterThanTheTimeOutCountsAsNoAnswer)
{
    BootSimOptions o;
    o.reply_delay_ms = 5000;
    start_sim(o);
    list_sim();
    make_run(true, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Failed);
    EXPECT_EQ(sim->erases(), 0);
}

TEST_F(VqbootProgrammingRun, NoiseAheadOfRepliesIsDropped)
{
    BootSimOptions o;
    // The noise holds bytes that frames use themselves, 0x02, 0x03 and 0x11, so the reader cannot
    // find a reply by looking for the first start or end byte alone.
    o.noise = QByteArray("\x03junk\x11\x02", 7);
    start_sim(o);
    list_sim();
    make_run(false, false);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64, 65})));
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
    expect_flash({64, 65}, 64, 1023);
}

// The connect is the first of the 500 commands, which leaves 499 erases. The run must notice the
// closed port itself; waiting for answers that cannot come would take it past the limit below.
TEST_F(VqbootProgrammingRun, LineLostMidRunFailsAtOnce)
{
    BootSimOptions o;
    o.drop_line_after = 500;
    start_sim(o);
    list_sim();
    make_run(true, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    const int64_t started = clock.now_ms();
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Failed);
    EXPECT_EQ(sim->erases(), 499);
    EXPECT_LT(clock.now_ms() - started, 2000) << "no time-out waited on a closed port";
    EXPECT_FALSE(run->link().is_open());
}

// Four waits of 10 s make 40 s, and the upper limit leaves 100 ms for the steps of 10 ms. The
// progress reaches 100 because each wait runs its full length.
TEST_F(VqbootProgrammingRun, ManualModeGivesUpAfterFourCyclesWithoutDevice)
{
    make_run(false, false);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    const int64_t started = clock.now_ms();
    ASSERT_TRUE(drive_to_end(60000, 10));
    settle();
    EXPECT_EQ(*outcome, RunOutcome::NoBootDevice);
    EXPECT_EQ(statuses.last(), "No boot device found.");
    EXPECT_EQ(statuses.count("Waiting for boot device. Reboot the device you wish to program!"), 4);
    EXPECT_GE(clock.now_ms() - started, 40000);
    EXPECT_LE(clock.now_ms() - started, 40100);
    EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 100);
}

TEST_F(VqbootProgrammingRun, AutomaticModeWaitsInShortCyclesUntilADeviceAppears)
{
    make_run(true, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    // The condition is never true, so drive returns false when its minute is up; that is the
    // expected result here.
    ASSERT_FALSE(drive([] { return false; }, 60000, 10)) << "still waiting after a minute";
    EXPECT_FALSE(outcome.has_value());
    EXPECT_EQ(statuses.count("Waiting for boot device. Reboot the device you wish to program!"), 18)
        << "a cycle every 2.5 s plus a 1 s pause: the 18th starts at 59.7 s";
    // Progress is measured against the full 10 s wait, so a cycle of 2.5 s gets to 25 and no
    // further.
    EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 25);

    // The device arrives in the middle of the wait. The same run must pick it up from the changed
    // listing, without being started again.
    start_sim();
    list_sim();
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
}

// Without the sensor in the listing the run cannot see the device return. Programming has already
// succeeded, so this must end the wait and not turn the outcome into a failure.
TEST_F(VqbootProgrammingRun, DeviceThatDoesNotComeBackStillClosesTheProgramAfterTenSeconds)
{
    start_sim();
    devices = device_record(boot_link(), usb_product::boot_device); // no TT sensor will be listed
    make_run(true, false);                                         // pre-filled mode
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    ASSERT_TRUE(drive([this] { return statuses.contains("Programming successful"); }));
    // The clock is read at the success message, so the 10 s are those of the return wait alone and
    // leave out erasing and programming.
    const int64_t succeeded = clock.now_ms();
    ASSERT_TRUE(drive_to_end(20000, 5));
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
    EXPECT_TRUE(close_program);
    EXPECT_GE(clock.now_ms() - succeeded, 10000);
}

TEST_F(VqbootProgrammingRun, CancelDuringProgrammingClosesThePortAndLeavesBootMode)
{
    start_sim();
    list_sim();
    make_run(true, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", range(64, 1023))));
    ASSERT_TRUE(drive([this] { return sim->programs() >= 5; }));
    // Cancelling takes effect within the call: the outcome and the closed port are checked without
    // another tick.
    run->cancel();
    EXPECT_EQ(*outcome, RunOutcome::Cancelled);
    EXPECT_FALSE(run->running());
    EXPECT_FALSE(run->link().is_open());
    // A command sent before the cancel may still be on the line. Letting events run gives the
    // device the chance to act on it, which is why six programmed pages are allowed and not just
    // five.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(sim->exits(), 0) << "the device is left in boot mode";
    EXPECT_TRUE(sim->in_boot_mode());
    EXPECT_LE(sim->programs(), 6);
}

TEST_F(VqbootProgrammingRun, CancelDuringTheWaitEndsIt)
{
    make_run(true, true);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    // Three seconds pass with nothing listed, so the cancel falls in the wait for a device; the
    // result is false by design and not checked.
    drive([] { return false; }, 3000, 10);
    run->cancel();
    EXPECT_EQ(*outcome, RunOutcome::Cancelled);
    EXPECT_EQ(statuses.last(), "Cancelled");
}

TEST_F(VqbootProgrammingRun, RefusedFileSendsNothing)
{
    start_sim();
    list_sim();
    make_run(true, true);
    const QString file = write_text_file(dir.path(), "bad.vq1", page_record(64, page_data(64)) + "\n" + page_record(1024, page_data(1)) + "\n");
    QString message;
    // The refusal is reported while start runs, so the connection has to be made before that call.
    QObject::connect(run.get(), &ProgrammingRun::page_file_refused, [&](const QString &m) { message = m; });
    EXPECT_FALSE(run->start(file));
    EXPECT_FALSE(run->running());
    EXPECT_EQ(run->last_outcome(), RunOutcome::FileRefused);
    EXPECT_TRUE(message.contains("page 1024 lies outside")) << message.toStdString();
    // Ticking on for 200 ms shows that a refused run does not begin later, although a device is
    // listed and the first record is valid.
    drive([] { return false; }, 200);
    EXPECT_TRUE(sim->received().isEmpty());
    expect_flash({}, 64, -1);
}

TEST_F(VqbootProgrammingRun, FirstOfTwoBootDevicesIsProgrammed)
{
    start_sim();
    BootSimOptions second_options;
    second_options.boot_link = dir.filePath("boot2");
    second_options.normal_link = dir.filePath("normal2");
    BootSimDevice second(second_options);
    ASSERT_TRUE(second.open());
    // The order of the listing decides, and B1 leads to the fixture's sim. The second device has
    // links of its own, so any byte sent to it would show up in what it received.
    devices = device_record(boot_link(), usb_product::boot_device, "B1") + ";" +
              device_record(dir.filePath("boot2"), usb_product::boot_device, "B2");
    make_run(false, false);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
    EXPECT_EQ(sim->programs(), 1);
    EXPECT_TRUE(second.received().isEmpty());
}

// Waits must not walk the device tree on every tick: the listing is read
// about once a second, and at once (past the gap) when a device change is
// noticed; the tick slows down while the run waits.
TEST_F(VqbootProgrammingRun, WaitsListDevicesSparinglyAndANoticedDeviceAtOnce)
{
    QList<int> intervals;
    make_run(false, false); // manual mode: one wait of 10 s
    QObject::connect(run.get(), &ProgrammingRun::tick_interval_changed, [&](int ms) { intervals.append(ms); });
    EXPECT_EQ(run->tick_interval_ms(), run_timing::wait_tick_ms);
    ASSERT_TRUE(run->start(write_page_file(dir.path(), "x.vq1", {64})));
    ASSERT_FALSE(drive([] { return false; }, 5000, 1)) << "no device: still waiting";
    EXPECT_GE(run->listings(), 5) << "a device that no watcher sees is still found";
    EXPECT_LE(run->listings(), 6) << "5 s of 1 ms ticks";

    // Waiting for a fresh listing fixes the moment: the next one is then about a second away, and
    // the 300 ms below fall well inside that second. Otherwise a regular listing could find the
    // device and hide whether the notice had any effect.
    const int listed = run->listings();
    ASSERT_TRUE(drive([&] { return run->listings() > listed; }, 1100, 1));
    start_sim();
    list_sim();
    drive([] { return false; }, 300, 1);
    EXPECT_EQ(run->listings(), listed + 1) << "nothing noticed: the listing waits for its second";
    const int64_t noticed = clock.now_ms();
    run->devices_changed();
    ASSERT_TRUE(drive([this] { return statuses.contains("Establishing connection with device."); }));
    EXPECT_LE(clock.now_ms() - noticed, 2) << "past the listing gap, a noticed device is listed on the next tick";
    // The slow interval was already in force before the start, so no change was signalled for the
    // wait; the first signal is the switch to the busy one.
    EXPECT_EQ(intervals, QList<int>{run_timing::busy_tick_ms});

    ASSERT_TRUE(drive_to_end());
    settle();
    EXPECT_EQ(*outcome, RunOutcome::Succeeded);
    EXPECT_EQ(intervals, (QList<int>{run_timing::busy_tick_ms, run_timing::wait_tick_ms}))
        << "busy from the connect to the exit frames, idle after";
}
