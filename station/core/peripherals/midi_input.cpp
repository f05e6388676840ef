/*
 * Finds a MIDI input port by its device name, opens it through a backend that a separately loaded
 * module supplies, and passes its messages on as a Qt signal. Listing or opening creates the
 * backend on first use and keeps it from then on. A message goes from the backend's thread through
 * backend_message to inject, which queues the signal for the thread this object lives in.
 */
#include "core/peripherals/midi_input.h"

#include "core/peripherals/midi_backend.h"
#include "core/platform/library_log.h"
#include "core/platform/station_module.h"

#include <QMetaObject>
#include <QPointer>

namespace {

void backend_message(const std::vector<unsigned char> &message, void *user)
{
    if (user)
        static_cast<MidiInput *>(user)->inject(message);
}

// Warnings of the MIDI system (no sequencer, device gone) are not the
// operator's concern; a missing device is reported when opening.
void backend_log(const char *line) { log_library_message(line); }

} // namespace

MidiInput::MidiInput(QObject *parent) : QObject(parent) {}

MidiInput::~MidiInput() { close(); }

bool MidiInput::ensure_backend()
{
    if (backend_)
        return true;
    QString error;
    const auto factory = reinterpret_cast<MidiBackendFactory>(
        station_module_function(QString::fromLatin1(midi_backend_module), midi_backend_symbol, &error));
    if (!factory) {
        log_library_message(QStringLiteral("MIDI: %1").arg(error));
        return false;
    }
    // A null from the factory leaves backend_ empty, so the next listing or opening tries again.
    backend_.reset(factory("Brisvane", &backend_log));
    return backend_ != nullptr;
}

QStringList MidiInput::device_names()
{
    QStringList names;
    if (!ensure_backend())
        return names;
    for (const std::string &name : backend_->port_names())
        names << QString::fromStdString(name);
    return names;
}

bool MidiInput::open(const QString &product)
{
    close();
    // A name's position in this fresh list is the port number handed to the backend below.
    const QStringList names = device_names();
    int chosen = -1;
    for (int i = 0; i < names.size(); ++i)
        if (midi_port_matches(names[i], product))
            chosen = i;
    if (chosen < 0 || !backend_)
        return false;
    if (!backend_->open(unsigned(chosen), &backend_message, this))
        return false;
    open_ = true;
    return true;
}

void MidiInput::close()
{
    if (!open_ || !backend_)
        return;
    backend_->close();
    open_ = false;
}

void MidiInput::inject(const std::vector<unsigned char> &message)
{
    QPointer<MidiInput> self(this);
    // The lambda holds its own copy of the message, because it runs after the backend's callback
    // may have returned.
    QMetaObject::invokeMethod(
        this,
        [self, message] {
            if (self)
                emit self->message_received(message);
        },
        Qt::QueuedConnection);
}

bool midi_port_matches(const QString &port_name, const QString &product)
{
    if (product.isEmpty())
        return false;
    if (port_name == product)
        return true;
    // The name is cut at its first colon: "Pedal:Pedal MIDI 1 20:0" gives "Pedal". A leading colon
    // leaves no client part to compare.
    const qsizetype colon = port_name.indexOf(QLatin1Char(':'));
    return colon > 0 && port_name.left(colon) == product;
}
