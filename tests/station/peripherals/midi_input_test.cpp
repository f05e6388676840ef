// The MIDI foot switch's input through its module: RtMidi and ALSA are
// loaded with the first listing, not with the program, and what the MIDI
// system complains about (no sequencer on this machine) goes to the
// station's log instead of the terminal.
#include "core/peripherals/midi_input.h"
#include "core/platform/library_log.h"
#include "core/platform/station_log.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

QStringList logged;

void keep_library_lines(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category) == library_log().categoryName())
        logged << text;
}

// Whatever the process writes on stderr while `step` runs.
template <typename Step> QByteArray stderr_of(Step step)
{
    QTemporaryFile file;
    if (!file.open())
        return "cannot capture stderr";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    step();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}

} // namespace

TEST(MidiInput, TheMidiSystemIsLoadedOnTheFirstListingAndItsComplaintsGoToTheLog)
{
    QLoggingCategory::setFilterRules(QStringLiteral("brisvane.libraries.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler(&keep_library_lines);
    EXPECT_FALSE(mapped("librtmidi")) << "RtMidi loaded before the foot switch needed it";

    MidiInput input;
    QStringList names;
    const QByteArray terminal = stderr_of([&] { names = input.device_names(); });

    EXPECT_TRUE(mapped("libbrisvane_midi")) << logged.join('\n').toStdString();
    EXPECT_TRUE(mapped("librtmidi"));
    EXPECT_FALSE(terminal.contains("ALSA")) << terminal.toStdString();
    if (!QFile::exists(QStringLiteral("/dev/snd/seq"))) {
        EXPECT_TRUE(names.isEmpty());
        EXPECT_TRUE(logged.join('\n').contains("ALSA")) << logged.join('\n').toStdString();
        QFile log(station_log_path());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "nothing in the station's log";
        EXPECT_TRUE(log.readAll().contains("library: ALSA"));
    }
    // A device that is not there is not opened, and says nothing either.
    const QByteArray on_open = stderr_of([&] { EXPECT_FALSE(input.open(QStringLiteral("No such foot switch"))); });
    EXPECT_FALSE(on_open.contains("ALSA")) << on_open.toStdString();

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
}
