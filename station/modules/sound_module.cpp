// The brisvane_sound module: the result sounds' player over Qt Multimedia,
// loaded by SoundPlayer on the first sound (core/ui/sound_player.h), so that
// Qt Multimedia and the audio libraries it pulls in are not loaded at every
// start. The player is a QSoundEffect, driven through its properties and slots.
#include <QSoundEffect>

extern "C" __attribute__((visibility("default"))) QObject *brisvane_new_sound_effect(QObject *parent)
{
    return new QSoundEffect(parent);
}
