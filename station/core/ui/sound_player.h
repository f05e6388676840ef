#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QSoundEffect;

// Plays the station's wav files without waiting. A missing file plays
// nothing and is told once (file_missing); no sound device plays nothing; a
// new sound cuts off the one still playing.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    void play(const QString &file);
    QString last_played() const { return last_played_; }

signals:
    // A file to play does not exist: once per file while the station runs.
    void file_missing(const QString &file);

private:
    QSoundEffect *effect_ = nullptr;
    QString last_played_;
    QSet<QString> told_missing_;
};
