// A program that takes the station's live values and curve samples: it binds
// its socket under its registration number, registers through the
// data-exchange folder, and prints every record it gets. A starting point for
// people writing their own receiver.
#include "core/exchange/receiver_channel.h"
#include "core/exchange/receiver_records.h"
#include "core/platform/window_messages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The handlers do nothing but set this flag, and the receive loop tests it between datagrams.
volatile std::sig_atomic_t stop_requested = 0;

// memcpy because the offset in the payload need not be aligned for a double. The value is taken in
// the machine's own byte order, and the caller must have checked the size first.
double double_at(const QByteArray &b, int offset)
{
    double v;
    std::memcpy(&v, b.constData() + offset, sizeof v);
    return v;
}

// Writes the request beside the target and renames it in, so the station
// never reads a half-written request.
bool write_request(const QString &folder, const QByteArray &lines)
{
    const QString target = QDir(folder).filePath("kq_param.kqa");
    const QString temp = target + ".part";
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly) || f.write(lines) != lines.size())
        return false;
    // Closing writes out what QFile still buffers; renaming earlier could publish an incomplete
    // request.
    f.close();
    // rename() replaces an existing target in one step, whereas QFile::rename() refuses when the
    // target exists.
    return ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0;
}

// The key is padded to ten columns and the handle follows: key 0x9000 with handle 4242 gives
// "36864", five spaces, "4242" and CR LF.
QByteArray request_line(int key, uint32_t handle)
{
    return QByteArray::number(key).leftJustified(10, ' ') + QByteArray::number(handle) + "\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Receives live values and curve samples from the Brisvane station.");
    parser.addHelpOption();
    parser.addOption({"folder", "Data-exchange folder of the station (default: documents folder).", "path"});
    parser.addOption({"id", "Registration number (default: this process id).", "number"});
    parser.addOption({"values", "Register for value records."});
    parser.addOption({"graph", "Register for curve sample records."});
    parser.addOption({"count", "Exit after this many records.", "n"});
    parser.addOption({"no-register", "Only listen; do not write a request file."});
    parser.addOption({"read-delay-us", "Pause this long after each record (a slow reader).", "microseconds"});
    parser.process(app);

    const QString folder = parser.isSet("folder") ? parser.value("folder")
                                                  : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The same number names the socket and goes into the request lines as the handle, so the two
    // agree.
    const uint32_t id = parser.isSet("id") ? parser.value("id").toUInt() : uint32_t(::getpid());
    // Values are the default: --graph alone turns them off, and both options together register for
    // both.
    const bool want_values = parser.isSet("values") || !parser.isSet("graph");
    const bool want_graph = parser.isSet("graph");
    const long limit = parser.isSet("count") ? parser.value("count").toLong() : -1;
    const long read_delay_us = parser.value("read-delay-us").toLong();

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const QString path = ReceiverChannel::socket_path(id);
    // A socket file left by an earlier run would make bind() fail with "address already in use".
    QFile::remove(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // >= and not >, because one byte must remain for the terminating zero, which the zeroed addr
    // supplies.
    if (fd < 0 || size_t(native.size()) >= sizeof addr.sun_path) {
        std::fprintf(stderr, "cannot create socket %s\n", native.constData());
        return 1;
    }
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        std::perror("bind");
        return 1;
    }
    std::printf("listening %s\n", native.constData());
    std::fflush(stdout);

    // The socket is bound by now, so a datagram sent as soon as the request is read has somewhere
    // to arrive and waits there until the loop fetches it.
    if (!parser.isSet("no-register")) {
        QByteArray lines;
        if (want_values)
            lines += request_line(0x9000, id);
        if (want_graph)
            lines += request_line(0x9001, id);
        if (!write_request(folder, lines)) {
            std::fprintf(stderr, "cannot write the request file in %s\n", qPrintable(folder));
            return 1;
        }
    }

    std::signal(SIGTERM, [](int) { stop_requested = 1; });
    std::signal(SIGINT, [](int) { stop_requested = 1; });
    long records = 0;
    while (!stop_requested && (limit < 0 || records < limit)) {
        pollfd p{fd, POLLIN, 0};
        // The 200 ms limit lets the loop see stop_requested without traffic. A timeout and a
        // poll() interrupted by a signal both go back to the loop condition.
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buf[2048];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        ReceiverDatagramHeader h;
        QByteArray payload;
        // Datagrams that cannot be decoded are skipped and do not count towards --count; neither
        // do the registration messages below.
        if (n <= 0 || !decode_datagram(QByteArray(buf, int(n)), &h, &payload))
            continue;
        if (h.message == uint32_t(WM_VALUE_HANDLE)) {
            std::printf("registered values\n");
        } else if (h.message == uint32_t(WM_GRAPH_HANDLE)) {
            std::printf("registered graph\n");
        } else if (h.message == uint32_t(WM_COPYDATA) && payload.size() == value_record_size) {
            std::printf("value torque=%.6g angle=%.6g speed=%.6g power=%.6g ext=%.6g\n", double_at(payload, 0),
                        double_at(payload, 8), double_at(payload, 16), double_at(payload, 24), double_at(payload, 32));
            ++records;
        } else if (h.message == uint32_t(WM_COPYDATA) && payload.size() == graph_record_size) {
            // Six doubles of 8 bytes fill offsets 0 to 47, so the 16-bit word starts at 48.
            uint16_t inword;
            std::memcpy(&inword, payload.constData() + 48, 2);
            std::printf("graph trq1=%.6g trq2=%.6g ang1=%.6g tim1=%.6g spd=%.6g pwr=%.6g inword=0x%04X\n",
                        double_at(payload, 0), double_at(payload, 8), double_at(payload, 16), double_at(payload, 24),
                        double_at(payload, 32), double_at(payload, 40), inword);
            ++records;
        }
        std::fflush(stdout);
        // While this sleeps, new datagrams pile up in the socket's buffer, which is how a slow
        // reader is imitated.
        if (read_delay_us > 0)
            ::usleep(useconds_t(read_delay_us));
    }
    ::close(fd);
    // Closing a bound Unix socket leaves its file behind, so it is removed by name.
    QFile::remove(path);
    return 0;
}
