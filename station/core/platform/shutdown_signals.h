#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the thread that created the
// object, so the station closes the way the operator's close does (disconnect,
// settings stored) when the session ends or the service is stopped.
// The signal handler only writes one byte into a socket pair; everything else
// happens in the event loop. After the first such signal the default action is
// back in place, so a second one ends a station that hangs while closing.
// One instance per process; a no-op on platforms without POSIX signals.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject *parent = nullptr);
    ~ShutdownSignals() override;

    bool installed() const { return installed_; }

signals:
    // `signal_number` is SIGTERM or SIGINT.
    void shutdown_requested(int signal_number);

private:
    void on_readable();

    QSocketNotifier *notifier_ = nullptr;
    bool installed_ = false;
};
