#include "core/ui/sound_player.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

void SoundPlayer::play(const QString &file)
{
    if (file.isEmpty())
        return;
    if (!QFileInfo(file).isFile()) {
        if (!told_missing_.contains(file)) {
            told_missing_.insert(file);
            emit file_missing(file);
        }
        return;
    }
    // Created on first use: opening the audio device costs time at start-up.
    if (!effect_)
        effect_ = new QSoundEffect(this);
    effect_->stop();
    effect_->setSource(QUrl::fromLocalFile(file));
    effect_->play();
    last_played_ = file;
}
