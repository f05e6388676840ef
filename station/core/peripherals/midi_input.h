#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class MidiBackend;

// The MIDI foot switch through RtMidi, in the brisvane_midi module loaded on
// the first listing or opening (midi_backend.h). Messages arrive on the MIDI
// system's own thread and come out as `message_received` on the main thread
// (queued), like every other input of the station. `inject` feeds a message
// through the same path, for tests and for platforms without a MIDI system.
class MidiInput : public QObject {
    Q_OBJECT
public:
    explicit MidiInput(QObject *parent = nullptr);
    ~MidiInput() override;

    // Names of the MIDI input devices; empty when the platform has none.
    QStringList device_names();
    // Opens the device named `product` (the last one when several match);
    // false when none matches.
    bool open(const QString &product);
    void close();
    bool is_open() const { return open_; }

    // Thread-safe: queued to the main thread.
    void inject(const std::vector<unsigned char> &message);

signals:
    void message_received(const std::vector<unsigned char> &message);

private:
    bool ensure_backend();
    std::unique_ptr<MidiBackend> backend_;
    bool open_ = false;
};

// Whether a port name of the MIDI system names the device `product`: the
// whole name, or its client part before ":" (the ALSA form "Client:Port n:m").
bool midi_port_matches(const QString &port_name, const QString &product);
