#pragma once

#include "core/platform/clock.h"
#include "parameters/lan_discovery.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

// One LAN sensor search as a state moved by the station's tick on its clock:
// for each of the station's addresses the request goes out, and 100 ms later
// once more; then replies are collected for `wait_ms`. start() returns at
// once and the outcome comes as `finished`; the window's event loop (and the
// sensor link) go on meanwhile.
class LanDiscoveryRun : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        QString error;   // the reply socket could not be bound: no reply could come
        QString warning; // the broadcast socket failed; replies may still have come
        std::vector<DiscoveredSensor> sensors; // sorted, each once
    };
    static constexpr int64_t repeat_after_ms = 100;

    explicit LanDiscoveryRun(QObject *parent = nullptr);
    void set_clock(const Clock &clock) { clock_ = &clock; }

    // Opens the sockets and sends the first request; false (and nothing
    // started) while a search runs. A socket that cannot be bound ends the
    // search with its error, told by `finished` after this call.
    bool start(const LanDiscovery::Endpoints &endpoints, int wait_ms);
    bool running() const { return state_ != State::idle; }
    // Moves the search on; the station's tick calls it.
    void advance();
    // Ends a running search at once, without an outcome.
    void cancel();

signals:
    void finished(const LanDiscoveryRun::Outcome &outcome);

private:
    enum class State { idle, repeating, collecting };
    void finish(Outcome outcome);

    const Clock *clock_ = &steady_clock();
    LanDiscovery discovery_;
    State state_ = State::idle;
    QStringList addresses_;
    int next_address_ = 0;
    int64_t since_ms_ = 0;
    int wait_ms_ = 0;
    QString warning_;
    quint64 run_ = 0;
};
