/*
 * Checks the LAN sensor search first as plain functions and then through the settings dialog. The
 * frame tests build requests, parse replies and sort the found sensors without a network. The
 * dialog tests press the search button against a simulated sensor or a bare UDP socket on
 * loopback, then read the outcome from the sensor list or the message box. Each of them has to aim
 * the dialog at its peer's port before it searches. The waits here run in real time, so the
 * fixture shortens the reply wait.
 */
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/ui/radio_group.h"
#include "parameters/lan_discovery.h"
#include "parameters/ui/form_ip_sensors.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"
#include "sensor_sim.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

const QHostAddress loopback(QHostAddress::LocalHost);

TEST(LanDiscoveryFrames, RequestNamesTheStationAddressAndReplyPort)
{
    EXPECT_EQ(discovery_request(QHostAddress("192.168.1.5"), 9001), QByteArray("vqTQC0A801052329\n"));
    // Small values keep their leading zeros, so port 17 becomes 0011 and the fields stay at fixed
    // positions.
    EXPECT_EQ(discovery_request(QHostAddress("10.0.0.1"), 17), QByteArray("vqTQ0A0000010011\n"));
}

TEST(LanDiscoveryFrames, ReplyIsAcceptedOnlyWellFormedAndFromTheAddressItClaims)
{
    // C0A801FA in hex, the address that the replies below claim. A reply counts only if its sender
    // is this same address.
    const QHostAddress sensor("192.168.1.250");
    struct Case {
        const char *name;
        QByteArray datagram;
        QHostAddress sender;
        bool accepted;
    };
    // The reply with a zero byte needs its length of 26 spelled out, because a QByteArray made
    // from a plain literal ends at the first zero. Text may be cut short or missing, but the
    // magic, address and port must be whole.
    const Case cases[] = {
        {"whole reply", "vqTAC0A801FA2711vq-TT 50Nm      SN0000000042", sensor, true},
        {"ends at a zero byte", QByteArray("vqTAC0A801FA2711vq-TT\0junk", 26), sensor, true},
        {"lower-case hex", "vqTAc0a801fa2711", sensor, true},
        {"other sender", "vqTAC0A801FA2711vq-TT 50Nm      SN0000000042", QHostAddress("192.168.1.66"), false},
        {"IPv6 sender", "vqTAC0A801FA2711", QHostAddress("::1"), false},
        {"request, not reply", "vqTQC0A801FA2711", sensor, false},
        {"address not hex", "vqTAC0A8O1FA2711", sensor, false},
        {"port not hex", "vqTAC0A801FA27 1", sensor, false},
        {"port zero", "vqTAC0A801FA0000", sensor, false},
        {"cut in the port", "vqTAC0A801FA27", sensor, false},
        {"magic only", "vqTA", sensor, false},
        {"empty", "", sensor, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DiscoveredSensor> s = parse_discovery_reply(c.datagram, c.sender);
        EXPECT_EQ(s.has_value(), c.accepted);
    }
    const std::optional<DiscoveredSensor> s =
        parse_discovery_reply("vqTAC0A801FA2711vq-TT 50Nm      SN0000000042+extra", sensor);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->address_text(), "192.168.1.250");
    // The port field 2711 is hex: 2 * 4096 + 7 * 256 + 17 = 10001.
    EXPECT_EQ(s->port, 10001);
    // The type is a field of 16 characters and keeps its padding. The serial is the next 12, so
    // the "+extra" behind it is dropped.
    EXPECT_EQ(s->type, "vq-TT 50Nm      ");
    EXPECT_EQ(s->serial, "SN0000000042");
    // A reply that ends inside the type is still accepted and gives the part that arrived.
    EXPECT_EQ(parse_discovery_reply("vqTAC0A801FA2711vq-T", sensor)->type, "vq-T");
}

TEST(LanDiscoveryFrames, SensorsAreListedOnceInAddressOrder)
{
    const auto sensor = [](const char *address_hex, const char *serial) {
        DiscoveredSensor s;
        s.reply = QByteArray("vqTA") + address_hex + "2711" + serial;
        return s;
    };
    // Four entries with one exact repeat, given out of order, so both the sorting and the removal
    // have work to do.
    const std::vector<DiscoveredSensor> found{sensor("C0A80105", "B"), sensor("0A000001", "A"),
                                              sensor("C0A80105", "B"), sensor("C0A80104", "C")};
    std::vector<QByteArray> listed;
    for (const DiscoveredSensor &s : sorted_unique_sensors(found))
        listed.push_back(s.reply.mid(4, 8));
    // Three of the four are left, ordered by address and not by serial, which would have put B
    // before C.
    EXPECT_EQ(listed, (std::vector<QByteArray>{"0A000001", "C0A80104", "C0A80105"}));
}

// The settings dialog's search, aimed at loopback, with the station's windows.
class LanSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        window->reset_keys_probe = [] { return false; };
        create_station_windows();
        window->show();
        dialog = form_settings();
        // A short real wait: long enough for loopback answers and for the tick count that search()
        // checks, without slowing the tests.
        dialog->discovery_wait_ms = 400;
        dialog->show();
        dialog->rg_connection->set_item_index(1);
        dialog->rg_connectionClick();
    }
    void TearDown() override
    {
        destroy_station_windows();
        window->close();
        window.reset();
        Form1 = nullptr;
    }
    // Sets all endpoints anew, so a test that needs another reply port has to change it after this
    // call.
    void aim_at(quint16 port)
    {
        LanDiscovery::Endpoints e;
        e.destination = loopback;
        e.request_port = port;
        e.reply_bind = loopback;
        e.reply_port = 0;
        e.station_addresses = {"127.0.0.1"};
        dialog->discovery_endpoints = e;
    }
    // Empty when the dialog has no box, so a missing message fails a comparison instead of reading
    // through a null pointer.
    QString message_text() const { return dialog->message_box() ? dialog->message_box()->text() : QString(); }
    // Presses the search button: the dialog shows it searches, the station's
    // tick runs on, and the outcome comes once the wait is over.
    void search()
    {
        const QString caption = dialog->Button3->text();
        const quint64 ticks_before = window->ticks();
        dialog->Button3->click();
        // Checked right after click() returns: the search goes on in the background, and the
        // disabled dialog keeps the operator from starting a second one.
        EXPECT_TRUE(dialog->discovery_running());
        EXPECT_FALSE(dialog->isEnabled());
        EXPECT_NE(dialog->Button3->text(), caption) << "the button says that it searches";
        // The dialog is enabled again only when the search has ended, so this serves as the end
        // signal. A timeout leaves just this helper, not the calling test.
        ASSERT_TRUE(brisvane_test::wait_until([&] { return dialog->isEnabled(); }, std::chrono::seconds(10)));
        // A search that blocked the event loop would leave the tick count almost where it was.
        EXPECT_GT(window->ticks(), ticks_before + 10) << "the tick went on during the search";
        EXPECT_EQ(dialog->Button3->text(), caption);
    }

    std::unique_ptr<TForm1> window;
    // Borrowed from form_settings(); the fixture does not own it.
    Tform_settings *dialog = nullptr;
};

TEST_F(LanSearch, SimulatedSensorIsListedAndFillsTheLanFields)
{
    sensor_sim::SimOptions options;
    options.tcp_port = 0;
    options.discovery_port = 0;
    options.serial = "SN0000000042";
    options.type = "vq-TT 50Nm";
    sensor_sim::SensorSim sim(options);
    ASSERT_TRUE(sim.start());
    aim_at(sim.discovery_port());

    search();
    EXPECT_EQ(sim.discovery_requests(), 2); // two copies of the request per station address
    EXPECT_TRUE(dialog->isEnabled());
    ASSERT_TRUE(form_ip_sensors()->isVisible());
    QTableWidget *grid = form_ip_sensors()->StringGrid1;
    ASSERT_EQ(grid->rowCount(), 1); // both answers, listed once
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), Messages[90]);
    EXPECT_EQ(grid->item(0, 0)->text(), "127.0.0.1");
    EXPECT_EQ(grid->item(0, 1)->text(), QString::number(sim.tcp_port()));
    // The simulator was given 10 characters; the reply pads the type to 16 and the list shows it
    // with the padding.
    EXPECT_EQ(grid->item(0, 2)->text(), "vq-TT 50Nm      ");
    EXPECT_EQ(grid->item(0, 3)->text(), "SN0000000042");

    // Taking the sensor fills only the dialog's fields. The station's settings follow when the
    // dialog's own Button1 is pressed further down.
    form_ip_sensors()->Button1->click();
    EXPECT_EQ(dialog->ed_ip1->text() + "." + dialog->ed_ip2->text() + "." + dialog->ed_ip3->text() + "." +
                  dialog->ed_ip4->text(),
              "127.0.0.1");
    EXPECT_EQ(dialog->ed_port->text(), QString::number(sim.tcp_port()));
    dialog->Button1->click();
    EXPECT_EQ(window->settings.ip1, 127);
    EXPECT_EQ(window->settings.ip4, 1);
    EXPECT_EQ(window->settings.port, sim.tcp_port());
}

TEST_F(LanSearch, MalformedAndSpoofedRepliesAreDropped)
{
    // A peer that answers every request with damaged and spoofed replies
    // besides one good one.
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(loopback, 0));
    int answered = 0;
    QObject::connect(&peer, &QUdpSocket::readyRead, [&] {
        while (peer.hasPendingDatagrams()) {
            const QNetworkDatagram request = peer.receiveDatagram();
            // The request carries the reply port as four hex digits after the magic and the
            // address. It has to be read from there because the system chose the port.
            const quint16 reply_port = quint16(request.data().mid(12, 4).toUInt(nullptr, 16));
            for (const QByteArray &reply :
                 {QByteArray("vqTA0A0908072711spoofed         SPOOF0000001"), QByteArray("vqTA7F00000ZZZZZbroken"),
                  QByteArray("garbage"), QByteArray(4097, 'v'), QByteArray("vqTA7F000001"),
                  QByteArray("vqTA7F0000012711good            GOOD00000001")})
                peer.writeDatagram(reply, loopback, reply_port);
            ++answered;
        }
    });
    aim_at(peer.localPort());
    search();
    // Both copies of the request were answered, so twelve datagrams went out and a single row may
    // come of them.
    EXPECT_EQ(answered, 2);
    ASSERT_TRUE(form_ip_sensors()->isVisible());
    ASSERT_EQ(form_ip_sensors()->StringGrid1->rowCount(), 1);
    EXPECT_EQ(form_ip_sensors()->StringGrid1->item(0, 3)->text(), "GOOD00000001");
    // Button2 leaves the list without taking the sensor, so the port field still shows the stored
    // setting.
    form_ip_sensors()->Button2->click();
    EXPECT_EQ(dialog->ed_port->text(), QString::number(window->settings.port));
}

TEST_F(LanSearch, NoAnswerSaysNoSensorWasFound)
{
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(loopback, 0));
    aim_at(silent.localPort());
    search();
    EXPECT_EQ(message_text(), Messages[95]);
    EXPECT_FALSE(form_ip_sensors()->isVisible());
    EXPECT_TRUE(dialog->Button3->isEnabled());
}

TEST_F(LanSearch, ReplyPortInUseIsReportedNotTakenForNoSensor)
{
    QUdpSocket taken;
    ASSERT_TRUE(taken.bind(loopback, 0, QAbstractSocket::DontShareAddress));
    aim_at(taken.localPort());
    LanDiscovery::Endpoints e = dialog->discovery_endpoints;
    // The reply port is one that another socket holds exclusively, so the search cannot open its
    // own.
    e.reply_port = taken.localPort();
    dialog->discovery_endpoints = e;
    // Clicked directly and not through search(), which expects a full wait with more than ten
    // ticks; a port error can end the search much sooner.
    dialog->Button3->click();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return dialog->isEnabled(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(message_text().startsWith("Socket error ")) << message_text().toStdString();
    // A search that could not listen must not claim that no sensor is there.
    EXPECT_NE(message_text(), Messages[95]);
    EXPECT_TRUE(dialog->isEnabled());
}

// The box of a search belongs to the dialog: modal to it, so Enter answers
// the box, and gone with the dialog's Cancel.
TEST_F(LanSearch, NoSensorBoxIsModalToTheDialogAndClosesWithIt)
{
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(loopback, 0));
    aim_at(silent.localPort());
    search();
    // QPointer turns null when the box is deleted, which lets the test tell a deleted box from a
    // hidden one.
    QPointer<QMessageBox> box = dialog->message_box();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), Messages[95]);
    EXPECT_EQ(box->parentWidget(), dialog);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    dialog->Button2->click(); // Cancel
    // The deletion may come only with a later pass of the event loop, so it is waited for.
    ASSERT_TRUE(brisvane_test::wait_until([&] { return box.isNull(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(dialog->isVisible());

    // Open again, the next search's box is the only one.
    dialog->show();
    dialog->rg_connection->set_item_index(1);
    dialog->rg_connectionClick();
    search();
    // A box left over from the first search would make this two.
    EXPECT_EQ(dialog->findChildren<QMessageBox *>().size(), 1);
}

// Cancel (or the close) while the search runs ends it: no box comes after
// the dialog has gone, and the station's cursor is its own again.
TEST_F(LanSearch, SearchEndsWithTheDialog)
{
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(loopback, 0));
    aim_at(silent.localPort());
    dialog->Button3->click();
    ASSERT_TRUE(dialog->discovery_running());
    dialog->reject();
    EXPECT_FALSE(dialog->discovery_running());
    // No override cursor is left on the application's stack, so the one set for the search was
    // taken back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The condition is never true, so the full 400 + 300 ms pass. An outcome still to come would
    // have shown its box by then.
    brisvane_test::wait_until([] { return false; }, std::chrono::milliseconds(dialog->discovery_wait_ms + 300));
    EXPECT_EQ(dialog->message_box(), nullptr);
    EXPECT_TRUE(dialog->findChildren<QMessageBox *>().isEmpty());
    dialog->show();
    // The search had disabled the dialog, and ending it early must undo that too, or the dialog
    // would come back unusable.
    EXPECT_TRUE(dialog->isEnabled());
}

} // namespace
