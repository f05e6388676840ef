#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// First byte as a choice among `n`, the rest as the input (empty input: 0).
inline int take_choice(QByteArray &input, int n)
{
    if (input.isEmpty())
        return 0;
    const int choice = static_cast<unsigned char>(input[0]) % n;
    input.remove(0, 1);
    return choice;
}

// An owner-only folder for the targets whose entry reads files; it lives as
// long as the process.
inline QString private_folder()
{
    static QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir.path();
}

inline QString write_file(const QString &name, const QByteArray &content)
{
    const QString path = QDir(private_folder()).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return path;
}

// A property the entry must keep: a violation ends the run as a crash, so
// libFuzzer saves the input and the corpus replay fails.
inline void require(bool holds, const char *property)
{
    if (holds)
        return;
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

} // namespace fuzz
