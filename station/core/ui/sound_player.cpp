/*
 * Checks the file, creates the effect object on first use and then drives it by method and
 * property names, since its class is not declared here.
 */
#include "core/ui/sound_player.h"

#include "core/platform/library_log.h"
#include "core/platform/station_module.h"

#include <QFileInfo>
#include <QUrl>

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

bool SoundPlayer::make_effect()
{
    if (effect_)
        return true;
    // One failed lookup is remembered, so the module is not searched for, nor logged, again with
    // every sound.
    if (module_missing_)
        return false;
    QString error;
    using Factory = QObject *(*)(QObject *parent);
    const auto factory =
        reinterpret_cast<Factory>(station_module_function(QStringLiteral("brisvane_sound"), "brisvane_new_sound_effect", &error));
    if (!factory) {
        module_missing_ = true;
        log_library_message(QStringLiteral("Sound: %1").arg(error));
        return false;
    }
    effect_ = factory(this);
    return effect_ != nullptr;
}

void SoundPlayer::play(const QString &file)
{
    if (file.isEmpty())
        return;
    if (!QFileInfo(file).isFile()) {
        // The set mutes the signal, not the check: a file that turns up later is played.
        if (!told_missing_.contains(file)) {
            told_missing_.insert(file);
            emit file_missing(file);
        }
        return;
    }
    // Created on first use: opening the audio device costs time at start-up.
    if (!make_effect())
        return;
    QMetaObject::invokeMethod(effect_, "stop");
    effect_->setProperty("source", QUrl::fromLocalFile(file));
    QMetaObject::invokeMethod(effect_, "play");
    last_played_ = file;
}
