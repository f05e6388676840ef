#include "core/peripherals/midi_input.h"

#include <QMetaObject>
#include <QPointer>
#include <RtMidi.h>

namespace {

void rtmidi_callback(double, std::vector<unsigned char> *message, void *user)
{
    if (message && user)
        static_cast<MidiInput *>(user)->inject(*message);
}

void rtmidi_error(RtMidiError::Type, const std::string &, void *)
{
    // Warnings of the MIDI system (no sequencer, device gone) are not the
    // operator's concern; a missing device is reported when opening.
}

} // namespace

MidiInput::MidiInput(QObject *parent) : QObject(parent) {}

MidiInput::~MidiInput() { close(); }

bool MidiInput::ensure_rtmidi()
{
    if (in_)
        return true;
    try {
        in_ = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, "Brisvane");
        in_->setErrorCallback(&rtmidi_error, nullptr);
        // Only channel messages matter: SysEx, timing and active sensing off.
        in_->ignoreTypes(true, true, true);
    } catch (const RtMidiError &) {
        in_.reset();
        return false;
    }
    return true;
}

QStringList MidiInput::device_names()
{
    QStringList names;
    if (!ensure_rtmidi())
        return names;
    try {
        const unsigned count = in_->getPortCount();
        for (unsigned i = 0; i < count; ++i)
            names << QString::fromStdString(in_->getPortName(i));
    } catch (const RtMidiError &) {
    }
    return names;
}

bool MidiInput::open(const QString &product)
{
    close();
    const QStringList names = device_names();
    int chosen = -1;
    for (int i = 0; i < names.size(); ++i)
        if (midi_port_matches(names[i], product))
            chosen = i;
    if (chosen < 0 || !in_)
        return false;
    try {
        in_->openPort(unsigned(chosen), "Brisvane foot switch");
        in_->setCallback(&rtmidi_callback, this);
    } catch (const RtMidiError &) {
        return false;
    }
    open_ = true;
    return true;
}

void MidiInput::close()
{
    if (!open_ || !in_)
        return;
    try {
        in_->cancelCallback();
        in_->closePort();
    } catch (const RtMidiError &) {
    }
    open_ = false;
}

void MidiInput::inject(const std::vector<unsigned char> &message)
{
    QPointer<MidiInput> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, message] {
            if (self && self->on_message)
                self->on_message(message);
        },
        Qt::QueuedConnection);
}

bool midi_port_matches(const QString &port_name, const QString &product)
{
    if (product.isEmpty())
        return false;
    if (port_name == product)
        return true;
    const qsizetype colon = port_name.indexOf(QLatin1Char(':'));
    return colon > 0 && port_name.left(colon) == product;
}
