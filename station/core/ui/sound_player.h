#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Plays the station's wav files without waiting. A missing file plays
// nothing and is told once (file_missing); no sound device plays nothing; a
// new sound cuts off the one still playing. The player itself lives in the
// brisvane_sound module (Qt Multimedia), loaded with the first sound; a
// missing module plays nothing and is written to the station's log.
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
    bool make_effect();
    QObject *effect_ = nullptr;
    bool module_missing_ = false;
    QString last_played_;
    QSet<QString> told_missing_;
};
