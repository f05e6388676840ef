/*
 * Sends datagrams from a ReceiverChannel to non-blocking Unix sockets bound in the test process
 * and checks what arrives, in which order and what is counted as lost. Registering a number
 * already sends a notification, so a Receiver is bound first unless its absence is the point, and
 * the tests read or count that notification ahead of the records. Records the socket cannot take
 * wait in the channel's own queue up to queue_limit. The tests use different receiver numbers, so
 * they share no socket path.
 */
#include "core/exchange/receiver_channel.h"
#include "core/platform/window_messages.h"
#include "support/test_support.h"

#include <QFile>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A receiving program's socket, bound at its registration number.
class Receiver {
public:
    explicit Receiver(uint32_t id)
    {
        // Non-blocking, so that next() returns at once when no datagram is waiting.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        path_ = ReceiverChannel::socket_path(id);
        // A socket file left by an earlier run would make bind() fail with "address in use".
        QFile::remove(path_);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path_);
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~Receiver()
    {
        ::close(fd_);
        QFile::remove(path_);
    }
    bool bound() const { return bound_; }
    // Takes one whole datagram per call. An empty result stands for an empty queue as well as a
    // failed read, which lets callers loop until it is empty.
    QByteArray next()
    {
        char buf[1024];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }

private:
    int fd_ = -1;
    QString path_;
    bool bound_ = false;
};

} // namespace

TEST(ReceiverChannel, RegisteredReceiverGetsNotificationAndRecords)
{
    Receiver receiver(7001);
    ASSERT_TRUE(receiver.bound());
    ReceiverChannel channel;
    channel.register_values(7001, 0x1234);
    ReceiverDatagramHeader h;
    QByteArray payload;
    ASSERT_TRUE(decode_datagram(receiver.next(), &h, &payload));
    EXPECT_EQ(h.message, uint32_t(WM_VALUE_HANDLE));
    EXPECT_EQ(h.wparam, 0x1234u);
    EXPECT_TRUE(payload.isEmpty());

    channel.sendvaluemessage(value_type{1.5, 2, 3, 4, 5});
    ASSERT_TRUE(decode_datagram(receiver.next(), &h, &payload));
    EXPECT_EQ(h.message, uint32_t(WM_COPYDATA));
    EXPECT_EQ(h.length, 40u);
    ASSERT_EQ(payload.size(), 40);
    double torque;
    std::memcpy(&torque, payload.constData(), 8);
    EXPECT_EQ(torque, 1.5);

    channel.register_graph(7001);
    ASSERT_TRUE(decode_datagram(receiver.next(), &h, &payload));
    EXPECT_EQ(h.message, uint32_t(WM_GRAPH_HANDLE));
    EXPECT_EQ(h.wparam, 1u);
    graph_value_type sample;
    sample.trq1 = 9999999999.0;
    sample.inword = 0xBEEF;
    channel.sendgraphmessage(sample);
    ASSERT_TRUE(decode_datagram(receiver.next(), &h, &payload));
    ASSERT_EQ(payload.size(), 56);
    // The 16-bit inword follows 48 bytes of other fields, low byte first: 0xBEEF arrives as EF,
    // BE. Six zero bytes then fill the payload up to 56.
    EXPECT_EQ(uint8_t(payload[48]), 0xEF);
    EXPECT_EQ(uint8_t(payload[49]), 0xBE);
    EXPECT_EQ(payload.mid(50), QByteArray(6, '\0'));
}

TEST(ReceiverChannel, HandleZeroStopsTheRecords)
{
    Receiver receiver(7002);
    ReceiverChannel channel;
    channel.register_values(7002, 1);
    // Takes the notification out of the socket, so that the empty read below speaks for the record
    // alone.
    receiver.next();
    channel.register_values(0, 1);
    channel.sendvaluemessage({});
    EXPECT_TRUE(receiver.next().isEmpty());
}

TEST(ReceiverChannel, MissingOrStalledReceiverLosesRecordsWithoutBlocking)
{
    ReceiverChannel channel;
    channel.register_values(7003, 1); // nobody bound
    channel.sendvaluemessage({});
    // The notification and the one record both count as lost.
    EXPECT_EQ(channel.lost(), 2u);

    Receiver stalled(7004);
    channel.register_values(7004, 1);
    // Never read: the socket's queue fills, then the station's queue for it;
    // further records are dropped.
    for (size_t i = 0; i < ReceiverChannel::queue_limit + 500; ++i)
        channel.sendvaluemessage({});
    // With the notification, queue_limit + 501 datagrams were offered. The queue keeps
    // queue_limit, which leaves 501 sent or lost; more than 400 lost means the socket took at most
    // 100.
    EXPECT_GT(channel.lost(), 2u + 400u);
    EXPECT_GT(channel.sent(), 0u);
    EXPECT_EQ(channel.queued(), ReceiverChannel::queue_limit);
}

TEST(ReceiverChannel, RecordsAReceiverCannotTakeAtOnceWaitAndArriveInOrder)
{
    Receiver receiver(7005);
    ASSERT_TRUE(receiver.bound());
    ReceiverChannel channel;
    channel.register_graph(7005);
    constexpr int records = 3000;
    for (int i = 0; i < records; ++i) {
        graph_value_type sample;
        // The record's number travels in tim1, so the reader can check the order.
        sample.tim1 = i;
        channel.sendgraphmessage(sample);
    }
    EXPECT_GT(channel.queued(), 0u) << "the receiver's socket holds only a few records";
    EXPECT_EQ(channel.lost(), 0u);

    // The receiver reads; the station's event loop hands over the rest.
    int next = -1; // the notification comes first
    bool in_order = true;
    brisvane_test::wait_until(
        [&] {
            for (QByteArray d = receiver.next(); !d.isEmpty(); d = receiver.next()) {
                ReceiverDatagramHeader h;
                QByteArray payload;
                if (!decode_datagram(d, &h, &payload))
                    continue;
                // The notification only moves next from -1 to 0. Record 0 is then compared with 0,
                // and next reaches 3000 after the last record.
                if (next >= 0) {
                    double tim1 = -1;
                    std::memcpy(&tim1, payload.constData() + 24, 8);
                    in_order = in_order && tim1 == next;
                }
                ++next;
            }
            return next == records;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(next, records);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(channel.queued(), 0u);
    EXPECT_EQ(channel.lost(), 0u);
}

TEST(ReceiverChannel, ReceiverGoneDropsWhatWaitsForIt)
{
    auto receiver = std::make_unique<Receiver>(7006);
    ReceiverChannel channel;
    channel.register_graph(7006);
    for (int i = 0; i < 100; ++i)
        channel.sendgraphmessage({});
    ASSERT_GT(channel.queued(), 0u);
    const uint64_t delivered = channel.sent();
    receiver.reset(); // the program ends without reading
    brisvane_test::wait_until([&] { return channel.queued() == 0; }, std::chrono::seconds(30));
    EXPECT_EQ(channel.queued(), 0u);
    // One notification and 100 records make 101. What already lay unread in the socket stays
    // counted as sent, so an unchanged sent() means the whole queue went to lost().
    EXPECT_EQ(channel.sent() + channel.lost(), 101u);
    EXPECT_EQ(channel.sent(), delivered);
}
