#pragma once

#include <QEvent>

// The boot loader's window messages, posted as custom events and handled on
// the window thread. The numbers keep their classic WM_USER offsets.
namespace boot_messages {

constexpr int WM_USER = 0x0400;
constexpr int WM_AFTER_SHOW = WM_USER + 300;
constexpr int WM_TIMER_TICK = WM_USER + 301;

// Qt leaves QEvent::User and up to applications; a message number maps onto
// that range one to one.
constexpr QEvent::Type event_type(int message) { return static_cast<QEvent::Type>(QEvent::User + message); }

class MessageEvent : public QEvent {
public:
    explicit MessageEvent(int message) : QEvent(event_type(message)), message_(message) {}
    int message() const { return message_; }

private:
    int message_;
};

} // namespace boot_messages
