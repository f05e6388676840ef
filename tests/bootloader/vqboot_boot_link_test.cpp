/*
 * Drives BootLink through whole exchanges with a simulated device that is opened by its path like
 * a port. Each test opens the device first, then the link, begins a transaction, lets events run
 * until bytes arrive, and collects the answer with poll_reply(). Two kinds of time are in play:
 * transaction expiry follows a clock the test moves by hand, while the waiting loops are bounded
 * by real time. The link's log lines are gathered so that tests can check the last message.
 */
#include "boot_sim_device.h"
#include "core/boot_clock.h"
#include "core/boot_frame.h"
#include "core/boot_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

class VqbootBootLink : public ::testing::Test {
protected:
    // Declared before the link, which is constructed from it; members are initialised in the order
    // of declaration.
    ManualBootClock clock;
    BootLink link{clock};
    QStringList log;

    void SetUp() override
    {
        link.log = [this](const QString &line, bool) { log.append(line); };
    }

    // Lets the device answer and pumps what arrived, until a whole reply
    // with `delimiter` is in the link's accumulator (at most a few seconds).
    void wait_for_reply(char delimiter)
    {
        // Real time bounds the wait. The manual clock stands still meanwhile, so a slow machine
        // cannot make the transaction expire here.
        QElapsedTimer t;
        t.start();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            link.pump();
            // cut_reply() changes the buffer it is given, so it works on a copy and the link's own
            // bytes stay for poll_reply(). After a timeout the helper just returns, and the
            // caller's next assertion reports the failure.
            QByteArray whole = link.inbuffer();
            if (boot_frame::cut_reply(whole, delimiter) || t.elapsed() > 5000)
                return;
        }
    }

    // Gives a device that should stay silent the time to answer anyway.
    void let_bytes_flow()
    {
        // Runs the full 50 ms, since silence can only be shown by waiting it out.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        link.pump();
    }
};

} // namespace

TEST_F(VqbootBootLink, TransactionOnAClosedPortFailsAtOnce)
{
    // The fixture's link has not been opened here. The refused start must not leave a transaction
    // pending.
    EXPECT_FALSE(link.begin_transaction(boot_frame::direct_delimiter, boot_frame::connect_command()));
    EXPECT_FALSE(link.transaction_pending());
    EXPECT_FALSE(link.send_raw("x"));
    EXPECT_EQ(log.last(), "Comport not open!");
}

TEST_F(VqbootBootLink, ConnectReplyCarriesTheVersionAndNulBytesReadAsBlanks)
{
    BootSimOptions o;
    o.version = "0413";
    // The explicit length is needed: built from the literal alone, the array would end at the
    // first NUL and be empty.
    o.noise = QByteArray("\0\0", 2);
    BootSimDevice sim(o);
    ASSERT_TRUE(sim.open());
    ASSERT_TRUE(link.try_open(sim.slave_path()));
    EXPECT_EQ(log.last(), "Opened " + sim.slave_path());
    ASSERT_TRUE(link.begin_transaction(boot_frame::direct_delimiter, boot_frame::connect_command()));
    wait_for_reply(boot_frame::direct_delimiter);
    // Checked before poll_reply(), because the reply it delivers no longer contains the noise.
    EXPECT_TRUE(link.inbuffer().startsWith("  \x02")) << "NUL bytes in the accumulator become blanks";
    ASSERT_TRUE(link.poll_reply());
    EXPECT_EQ(link.reply(), QByteArray("\x02\x11VG041300\x11"));
    EXPECT_EQ(boot_frame::version_of_reply(link.reply()), "V0413");
    EXPECT_EQ(sim.frames().size(), 1);
    EXPECT_EQ(sim.frames()[0], QByteArray("\x02\x11VG00\x11\x03"));
    link.close();
    EXPECT_EQ(log.last(), "Closing Port");
}

TEST_F(VqbootBootLink, UnansweredTransactionExpiresAfterASecond)
{
    BootSimOptions o;
    // With 0 the device does not answer even the first frame.
    o.silent_after = 0;
    BootSimDevice sim(o);
    ASSERT_TRUE(sim.open());
    ASSERT_TRUE(link.try_open(sim.slave_path()));
    ASSERT_TRUE(link.begin_transaction(boot_frame::direct_delimiter, boot_frame::connect_command()));
    let_bytes_flow();
    EXPECT_FALSE(link.poll_reply());
    // The limit is exclusive: at exactly 1000 ms the transaction still runs, and at 1001 it has
    // expired.
    clock.advance(1000);
    EXPECT_FALSE(link.transaction_expired());
    clock.advance(1);
    EXPECT_TRUE(link.transaction_expired());
}

TEST_F(VqbootBootLink, ThroughControllerTheReplyMustCarryDelimiter10)
{
    BootSimDevice sim({});
    ASSERT_TRUE(sim.open());
    ASSERT_TRUE(link.try_open(sim.slave_path()));
    ASSERT_TRUE(link.begin_transaction(boot_frame::controller_delimiter, boot_frame::erase_command(0x40)));
    wait_for_reply(boot_frame::controller_delimiter);
    ASSERT_TRUE(link.poll_reply()) << "the device answers with the delimiter it was sent";
    // Index 0 holds 0x02, so the delimiter is at index 1.
    EXPECT_EQ(link.reply()[1], '\x10');
    EXPECT_EQ(sim.frames()[0], QByteArray("\x02\x10" "E004000\x10\x03"));
}

TEST_F(VqbootBootLink, LostLineClosesThePortAndEndsTheTransaction)
{
    BootSimDevice sim({});
    ASSERT_TRUE(sim.open());
    ASSERT_TRUE(link.try_open(sim.slave_path()));
    bool lost = false;
    QObject::connect(&link, &BootLink::line_lost, [&] { lost = true; });
    // One complete exchange first shows that the line worked before it is dropped.
    ASSERT_TRUE(link.begin_transaction(boot_frame::direct_delimiter, boot_frame::erase_command(0x40)));
    wait_for_reply(boot_frame::direct_delimiter);
    ASSERT_TRUE(link.poll_reply());
    sim.drop_line();
    link.send_raw(boot_frame::build(boot_frame::direct_delimiter, "E0041"));
    QElapsedTimer t;
    t.start();
    // Ends as soon as the signal arrives; the 30 seconds only keep a missing signal from hanging
    // the test.
    while (!lost && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(lost);
    EXPECT_FALSE(link.is_open());
}
