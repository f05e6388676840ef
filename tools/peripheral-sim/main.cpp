// peripheral-sim: a simulated barcode scanner, angle encoder or tool
// controller for trying the station without the devices.
//
//   peripheral-sim barcode            prints the pty path; each stdin line is scanned (ended by CR)
//   peripheral-sim encoder            prints the pty path; stdin "counts 5700 5750 20" streams frames
//   peripheral-sim ivrel-com          prints the pty path; stdin "td <result> <torque> <angle>" or
//                                     "qdl <RSIO|RSNO> <partno> <torque/100> <angle>" sends a telegram
//   peripheral-sim ivrel-udp <port>   the same telegrams as datagrams to 127.0.0.1:<port>
//
// Give the pty path to the station's COM alias table (section "ports").
#include "sim_peripherals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {

QByteArray telegram_from(const QList<QByteArray> &w)
{
    if (w.size() >= 4 && w[0] == "td") {
        TdValues v;
        v.result = w[1].toInt();
        v.torque = w[2].toDouble();
        v.angle = w[3].toDouble();
        return td_telegram(v);
    }
    if (w.size() >= 5 && w[0] == "qdl")
        return qdl_telegram(w[1], w[2], w[3], w[4]);
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    SimBarcodeScanner scanner;
    SimAngleEncoder encoder;
    SimToolController controller;
    const quint16 udp_port = quint16(args.value(2).toUInt());

    PtyPeer *pty = nullptr;
    if (mode == "barcode")
        pty = &scanner.pty;
    else if (mode == "encoder")
        pty = &encoder.pty;
    else if (mode == "ivrel-com")
        pty = &controller.pty;
    else if (mode != "ivrel-udp" || udp_port == 0) {
        std::fprintf(stderr, "usage: peripheral-sim barcode|encoder|ivrel-com|ivrel-udp <port>\n");
        return 2;
    }
    if (pty) {
        if (!pty->open()) {
            std::fprintf(stderr, "cannot open a pseudo terminal\n");
            return 1;
        }
        std::printf("%s\n", qPrintable(pty->slave_path()));
        std::fflush(stdout);
        pty->on_receive = [](const QByteArray &bytes) {
            std::printf("received %s\n", bytes.toHex(' ').constData());
            std::fflush(stdout);
        };
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        for (const QByteArray &line : QByteArray(buf, n).split('\n')) {
            const QByteArray text = line.trimmed();
            if (text.isEmpty())
                continue;
            const QList<QByteArray> words = text.simplified().split(' ');
            if (mode == "barcode") {
                scanner.scan(text);
            } else if (mode == "encoder" && words[0] == "counts") {
                std::vector<int> counts;
                for (int i = 1; i < words.size(); ++i)
                    counts.push_back(words[i].toInt());
                encoder.send_counts(counts);
            } else if (const QByteArray t = telegram_from(words); !t.isEmpty()) {
                if (mode == "ivrel-com")
                    controller.send_com(t);
                else
                    controller.send_udp(t, udp_port);
            }
        }
    });
    return app.exec();
}
