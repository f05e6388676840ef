// The brisvane_midi module: the foot switch's MIDI input over RtMidi, loaded
// by MidiInput on first use (core/peripherals/midi_backend.h).
#include "core/peripherals/midi_backend.h"

#include <RtMidi.h>

#ifdef BRISVANE_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef BRISVANE_HAVE_JACK
#include <jack/jack.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

void (*log_line)(const char *) = nullptr;

#ifdef BRISVANE_HAVE_ALSA
// ALSA prints its errors (no sequencer device, among others) on stderr
// unless a handler takes them; the station's log does.
void alsa_error(const char *file, int line, const char *function, int err, const char *format, ...)
{
    if (!log_line)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char entry[768];
    std::snprintf(entry, sizeof entry, "ALSA %s:%d (%s): %s%s%s", file ? file : "?", line, function ? function : "?",
                  text, err ? ": " : "", err ? snd_strerror(err) : "");
    log_line(entry);
}
#endif

#ifdef BRISVANE_HAVE_JACK
// JACK, which RtMidi tries after ALSA, prints its own (no JACK server).
void jack_message(const char *text)
{
    if (log_line)
        log_line((std::string("JACK: ") + (text ? text : "")).c_str());
}
#endif

void rtmidi_error(RtMidiError::Type, const std::string &text, void *)
{
    if (log_line)
        log_line(("RtMidi: " + text).c_str());
}

struct CallbackTarget {
    MidiBackend::Callback callback = nullptr;
    void *user = nullptr;
};

void rtmidi_message(double, std::vector<unsigned char> *message, void *target)
{
    const auto *t = static_cast<const CallbackTarget *>(target);
    if (message && t && t->callback)
        t->callback(*message, t->user);
}

class RtMidiBackend : public MidiBackend {
public:
    explicit RtMidiBackend(std::unique_ptr<RtMidiIn> in) : in_(std::move(in)) {}
    ~RtMidiBackend() override { close(); }

    std::vector<std::string> port_names() override
    {
        std::vector<std::string> names;
        try {
            const unsigned count = in_->getPortCount();
            for (unsigned i = 0; i < count; ++i)
                names.push_back(in_->getPortName(i));
        } catch (const RtMidiError &) {
        }
        return names;
    }

    bool open(unsigned index, Callback callback, void *user) override
    {
        close();
        target_ = {callback, user};
        try {
            in_->openPort(index, "Brisvane foot switch");
            in_->setCallback(&rtmidi_message, &target_);
        } catch (const RtMidiError &) {
            return false;
        }
        open_ = true;
        return true;
    }

    void close() override
    {
        if (!open_)
            return;
        try {
            in_->cancelCallback();
            in_->closePort();
        } catch (const RtMidiError &) {
        }
        open_ = false;
    }

private:
    std::unique_ptr<RtMidiIn> in_;
    CallbackTarget target_;
    bool open_ = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) MidiBackend *brisvane_new_midi_backend(const char *client_name,
                                                                                       void (*log)(const char *))
{
    log_line = log;
#ifdef BRISVANE_HAVE_ALSA
    snd_lib_error_set_handler(&alsa_error);
#endif
#ifdef BRISVANE_HAVE_JACK
    jack_set_error_function(&jack_message);
    jack_set_info_function(&jack_message);
#endif
    // RtMidi prints what goes wrong while it is made (no sequencer) on
    // std::cerr, before an error callback can be set: taken into the log.
    std::ostringstream made_text;
    std::streambuf *const terminal = std::cerr.rdbuf(made_text.rdbuf());
    const auto log_made_text = [&] {
        std::cerr.rdbuf(terminal);
        std::istringstream lines(made_text.str());
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && log_line)
                log_line(("RtMidi: " + line).c_str());
    };
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, client_name);
        log_made_text();
        in->setErrorCallback(&rtmidi_error, nullptr);
        // Only channel messages matter: SysEx, timing and active sensing off.
        in->ignoreTypes(true, true, true);
        return new RtMidiBackend(std::move(in));
    } catch (const RtMidiError &) {
        log_made_text(); // the error's text is among the lines
        return nullptr;
    }
}
