#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace brisvane_test {

// Counts the notifications the event loop hands to serial ports (the socket
// notifiers a QSerialPort keeps on its device) while it lives. A port left
// open on a dead device shows up here on every pass of the event loop.
class SerialPortNotifications : public QObject {
public:
    SerialPortNotifications() { QCoreApplication::instance()->installEventFilter(this); }
    ~SerialPortNotifications() override { QCoreApplication::instance()->removeEventFilter(this); }

    int count() const { return count_; }

    // Runs `passes` passes of the event loop, each looking at every device
    // once without waiting for one.
    static void run_event_loop_passes(int passes)
    {
        for (int i = 0; i < passes; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct || event->type() == QEvent::SockClose) {
            for (const QObject *o = watched; o; o = o->parent()) {
                if (o->inherits("QSerialPort")) {
                    ++count_;
                    break;
                }
            }
        }
        return false;
    }

private:
    int count_ = 0;
};

} // namespace brisvane_test
