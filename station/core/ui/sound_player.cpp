#include "core/ui/sound_player.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

void SoundPlayer::play(const QString &file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Created on first use: opening the audio device costs time at start-up.
    if (!effect_)
        effect_ = new QSoundEffect(this);
    effect_->stop();
    effect_->setSource(QUrl::fromLocalFile(file));
    effect_->play();
    last_played_ = file;
}
