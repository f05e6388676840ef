#pragma once

#include <QEvent>

// The station's window messages, posted as custom events to the main window
// (or a dialog) and handled on the window thread. Numbers keep the classic
// WM_USER offsets so they read the same in traces and in the record headers
// sent to other programs.
constexpr int WM_USER = 0x0400;
constexpr int WM_FIRE_TIMER = WM_USER + 1;
constexpr int WM_GRAPH_RECEIVE = WM_USER + 2;
constexpr int WM_RESULT_RECEIVE = WM_USER + 3;
constexpr int WM_CMD_RECEIVE = WM_USER + 4;
constexpr int WM_EXPORT = WM_USER + 5;
constexpr int WM_SETMAX = WM_USER + 6;
constexpr int WM_IVREL_RECEIVE = WM_USER + 7;
constexpr int WM_DISCOVERY_RECEIVE = WM_USER + 100;
constexpr int WM_AFTER_SHOW = WM_USER + 300;
constexpr int WM_VALUE_HANDLE = WM_USER + 400;
constexpr int WM_GRAPH_HANDLE = WM_USER + 401;

// Socket messages carry the socket event in the low half of their event word
// (lParam); this one says data is waiting to be read.
constexpr qintptr socket_read_event = 1; // FD_READ
constexpr bool is_socket_read_event(qintptr event) { return (event & 0xFFFF) == socket_read_event; }

// Qt reserves QEvent::User (1000) and up for applications; a window message
// number maps onto that range one to one.
constexpr QEvent::Type window_message_event_type(int message)
{
    return static_cast<QEvent::Type>(QEvent::User + message);
}

class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(int message, qintptr wparam = 0, qintptr lparam = 0)
        : QEvent(window_message_event_type(message)), message_(message), wparam_(wparam), lparam_(lparam)
    {
    }
    int message() const { return message_; }
    qintptr wparam() const { return wparam_; }
    qintptr lparam() const { return lparam_; }

private:
    int message_;
    qintptr wparam_;
    qintptr lparam_;
};

// The message number of `event` when it is a posted window message, else -1.
inline int window_message_of(const QEvent *event)
{
    const int t = int(event->type()) - int(QEvent::User);
    return (t >= WM_USER && t < WM_USER + 0x1000) ? t : -1;
}
