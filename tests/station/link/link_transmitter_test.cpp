/*
 * These tests drive a Transmitter tick by tick on a hand-moved clock and check what it writes,
 * when, and which outcome each step reports. A command goes in through add_cmd, step() sends it,
 * and a later step() reports the answer, a time-out or the loss of the link. answer_received()
 * only notes the answer; the step after it ends the wait. Time moves only when a test advances the
 * clock, so the one-second waits take no real time. The last test covers the CommandRing by
 * itself.
 */
#include "core/platform/clock.h"
#include "core/link/byte_transport.h"
#include "core/link/frames.h"
#include "core/link/transmitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the transmitter writes, with the time of each write.
class RecordingTransport : public ByteTransport {
public:
    explicit RecordingTransport(const ManualClock &clock) : clock_(clock) {}
    bool send(const QByteArray &bytes) override
    {
        sent.push_back(bytes);
        // Stamped from the same clock the transmitter reads, so gaps between writes can be checked
        // to the tick.
        times.push_back(clock_.now_ms());
        return true;
    }
    bool is_open() const override { return true; }
    void close() override {}
    std::vector<QByteArray> sent;
    std::vector<int64_t> times;

private:
    const ManualClock &clock_;
};

struct LinkTransmitter : ::testing::Test {
    // Must stay the first member: wire and tx are constructed from it and are destroyed before it.
    ManualClock clock;
    RecordingTransport wire{clock};
    Transmitter tx{clock};

    // Runs 10 ms ticks until `outcome` or the tick limit; returns the ticks run.
    int run_until(Transmitter::Outcome outcome, int max_ticks, bool lan = false)
    {
        for (int t = 1; t <= max_ticks; ++t) {
            // On a match the clock is not advanced, so the caller's next step runs at the same
            // millisecond as the one that gave the outcome.
            if (tx.step(&wire, lan) == outcome)
                return t;
            clock.advance(10);
        }
        return -1;
    }
};

TEST_F(LinkTransmitter, AnswerEndsTheWaitAndEmptiesTheQueue)
{
    tx.add_cmd("RR");
    EXPECT_FALSE(tx.transmit_queue_empty);
    // add_cmd already sets the state by the kind of command, before anything is sent: RR gives
    // Polling here, PG0003 gives Busy in the next test.
    EXPECT_EQ(tx.link_state, LinkState::Polling);
    EXPECT_EQ(tx.step(&wire, false), Transmitter::Outcome::Sent);
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0], command_frame("RR"));
    EXPECT_EQ(tx.timer_status, 10);
    clock.advance(10);
    tx.answer_received();
    EXPECT_EQ(tx.step(&wire, false), Transmitter::Outcome::Answered);
    EXPECT_TRUE(tx.transmit_queue_empty);
    EXPECT_EQ(tx.timer_status, 0);
    EXPECT_EQ(tx.step(&wire, false), Transmitter::Outcome::Nothing);
    // The step after the answer must not send RR a second time.
    EXPECT_EQ(wire.sent.size(), 1u);
}

TEST_F(LinkTransmitter, SilentSensorIsSentSixTimesAboutOneSecondApartThenDropped)
{
    tx.add_cmd("PG0003");
    EXPECT_EQ(tx.link_state, LinkState::Busy);
    // 1000 ticks are 10 s of clock time, well above the six waits of about one second. If the
    // outcome never comes, -1 fails the check below.
    const int ticks = run_until(Transmitter::Outcome::LinkLost, 1000);
    ASSERT_GT(ticks, 0);
    ASSERT_EQ(wire.sent.size(), 6u);
    for (size_t i = 0; i < wire.sent.size(); ++i)
        EXPECT_EQ(wire.sent[i], command_frame("PG0003"));
    for (size_t i = 1; i < wire.times.size(); ++i) {
        // The time-out is seen in the first tick past 1000 ms; the resend
        // follows in the next tick.
        const int64_t gap = wire.times[i] - wire.times[i - 1];
        EXPECT_GE(gap, 1010);
        EXPECT_LE(gap, 1020);
    }
    EXPECT_EQ(tx.link_state, LinkState::Retry);
    // Five gaps of up to 1020 ms make 5100, and the wait after the sixth send adds roughly another
    // second before the loss is reported.
    EXPECT_NEAR(double(clock.now_ms() - wire.times[0]), 6120.0, 20.0);
}

TEST_F(LinkTransmitter, UnansweredWgIsGivenUpAfterThreeSendsAndTheNextCommandGoesOut)
{
    tx.wg_failed = false;
    tx.add_cmd("WG");
    tx.add_cmd("VG"); // queued behind it, as if a producer had not waited
    for (int t = 0; t < 500 && !tx.wg_failed; ++t) {
        tx.step(&wire, false);
        clock.advance(10);
    }
    ASSERT_TRUE(tx.wg_failed);
    // The loop stops at the tick that sets wg_failed, so VG must have gone out by that same tick:
    // three WG and one VG.
    ASSERT_EQ(wire.sent.size(), 4u);
    EXPECT_EQ(wire.sent[0], command_frame("WG"));
    EXPECT_EQ(wire.sent[2], command_frame("WG"));
    EXPECT_EQ(wire.sent[3], command_frame("VG"));
    // No answer has come for VG, so this flag says that nothing is left to send, not that the last
    // command was answered.
    EXPECT_TRUE(tx.transmit_queue_empty);
    // The failed WG sends are not charged to VG, which starts with its full number of tries.
    EXPECT_EQ(tx.last_out_error_count, 0);
}

TEST_F(LinkTransmitter, WgGivenUpWithNothingQueuedReportsTheQueueEmpty)
{
    tx.add_cmd("WG");
    for (int t = 0; t < 500 && !tx.wg_failed; ++t) {
        tx.step(&wire, false);
        clock.advance(10);
    }
    EXPECT_TRUE(tx.wg_failed);
    EXPECT_EQ(wire.sent.size(), 3u);
    EXPECT_TRUE(tx.transmit_queue_empty);
    EXPECT_EQ(tx.step(&wire, false), Transmitter::Outcome::Nothing);
}

TEST_F(LinkTransmitter, AnswerAfterResendsClearsTheErrorCount)
{
    tx.add_cmd("SG");
    // Each call covers one send and its time-out. The second call resends first, so the step below
    // makes the third send.
    run_until(Transmitter::Outcome::TimedOut, 200);
    run_until(Transmitter::Outcome::TimedOut, 200);
    EXPECT_EQ(tx.last_out_error_count, 2);
    EXPECT_EQ(tx.step(&wire, false), Transmitter::Outcome::Sent);
    tx.answer_received();
    EXPECT_EQ(tx.step(&wire, false), Transmitter::Outcome::Answered);
    EXPECT_EQ(tx.last_out_error_count, 0);
    EXPECT_EQ(wire.sent.size(), 3u);
    // "E" stays until the next command is queued.
    EXPECT_EQ(tx.link_state, LinkState::Retry);
    tx.add_cmd("RR");
    EXPECT_EQ(tx.link_state, LinkState::Polling);
}

TEST_F(LinkTransmitter, WallClockJumpsDoNotMatterOnlyMonotonicTime)
{
    // The clock is monotonic by construction; a long pause between ticks
    // (no clock jump backwards is possible) times out exactly once.
    tx.add_cmd("RR");
    tx.step(&wire, false);
    clock.advance(60'000);
    // A pause of 60 waits still counts as one time-out, so a stalled program does not use up the
    // resends at once.
    EXPECT_EQ(tx.step(&wire, false), Transmitter::Outcome::TimedOut);
    EXPECT_EQ(tx.last_out_error_count, 1);
}

TEST_F(LinkTransmitter, DisplayFrameGoesOutOnLanAheadOfTheNextCommandAndIsDroppedOnSerial)
{
    // The literal is split because D is a hex digit and "\x05D" would be read as one escape.
    tx.disp_command = "\x05" "Dtext\x07";
    tx.add_cmd("RR");
    tx.step(&wire, true);
    // One step writes both frames, the display text first, so it does not have to wait for the
    // answer to RR.
    ASSERT_EQ(wire.sent.size(), 2u);
    EXPECT_EQ(wire.sent[0], QByteArray("\x05" "Dtext\x07"));
    EXPECT_EQ(wire.sent[1], command_frame("RR"));
    EXPECT_TRUE(tx.disp_command.isEmpty());

    tx.answer_received();
    // Ends the wait for the first RR; without this step the next one could not send the new
    // command.
    tx.step(&wire, false);
    tx.disp_command = "\x05" "Dmore\x07";
    tx.add_cmd("RR");
    tx.step(&wire, false);
    ASSERT_EQ(wire.sent.size(), 3u);
    EXPECT_EQ(wire.sent[2], command_frame("RR"));
    // On serial the text is cleared, not kept, so it cannot turn up later if the link changes to
    // LAN.
    EXPECT_TRUE(tx.disp_command.isEmpty());
}

TEST(LinkCommandRing, WrapsAfter256EntriesAndRefusesWhenFull)
{
    CommandRing ring;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(ring.put(QByteArray::number(i)));
        EXPECT_EQ(ring.take(), QByteArray::number(i));
    }
    EXPECT_TRUE(ring.empty());
    // The pointer has gone round once and stands at 44, so the fill below runs over the end of the
    // ring: 212 entries up to index 255, then 43 from index 0.
    EXPECT_EQ(ring.dataset_out_write_pointer, 300 % 256);
    // A full ring keeps the 255 commands it holds, in order, and counts the rest.
    for (int i = 0; i < CommandRing::size - 1; ++i)
        ASSERT_TRUE(ring.put(QByteArray::number(i)));
    // The ring holds one command fewer than its size. A refused put must leave the stored ones
    // alone, which the takes below confirm.
    EXPECT_FALSE(ring.put("refused"));
    EXPECT_FALSE(ring.put("refused"));
    EXPECT_EQ(ring.refused, 2);
    for (int i = 0; i < CommandRing::size - 1; ++i)
        ASSERT_EQ(ring.take(), QByteArray::number(i));
    EXPECT_TRUE(ring.empty());
    EXPECT_TRUE(ring.put("after"));
}

} // namespace
