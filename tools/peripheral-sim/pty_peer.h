#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

// The device end of a pseudo terminal: the station opens `slave_path()` as
// its serial port, the simulated peripheral reads and writes the master.
// The peer keeps a handle on the slave itself, so the master stays usable
// while the station has the port closed.
class PtyPeer : public QObject {
    Q_OBJECT
public:
    explicit PtyPeer(QObject *parent = nullptr);
    ~PtyPeer() override;

    bool open();
    void close();
    bool is_open() const { return master_ >= 0; }
    QString slave_path() const { return slave_path_; }

    // Writes all bytes to the station's side.
    bool write(const QByteArray &bytes);
    // Everything the station sent so far.
    const QByteArray &received() const { return received_; }
    void clear_received() { received_.clear(); }
    std::function<void(const QByteArray &)> on_receive;

private:
    void read_master();

    int master_ = -1;
    int slave_hold_ = -1;
    QString slave_path_;
    QSocketNotifier *notifier_ = nullptr;
    QByteArray received_;
};
