#pragma once

#include <string>
#include <vector>

// The MIDI system as the foot switch uses it, implemented by the
// brisvane_midi module over RtMidi (station/modules/). MidiInput loads the
// module when the foot switch first needs MIDI, so that RtMidi, ALSA and JACK
// are not loaded at every start.
class MidiBackend {
public:
    using Callback = void (*)(const std::vector<unsigned char> &message, void *user);

    virtual ~MidiBackend() = default;
    // Names of the input ports; empty when the system has none.
    virtual std::vector<std::string> port_names() = 0;
    // Opens input port `index` and hands every channel message to `callback`
    // on the MIDI system's own thread; false when the port cannot be opened.
    virtual bool open(unsigned index, Callback callback, void *user) = 0;
    virtual void close() = 0;
};

// What the module exports under `midi_backend_symbol`: a new backend whose
// client carries `client_name`, or null when no MIDI system can be reached.
// The MIDI system's own warnings and errors (ALSA's "cannot open sequencer"
// among them) go to `log` instead of the terminal.
using MidiBackendFactory = MidiBackend *(*)(const char *client_name, void (*log)(const char *line));
inline constexpr const char *midi_backend_module = "brisvane_midi";
inline constexpr const char *midi_backend_symbol = "brisvane_new_midi_backend";
