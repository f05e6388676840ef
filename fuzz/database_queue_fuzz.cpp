// The results database's queue file as the station finds it at start-up (the
// rows and the ".head" offset left by an earlier run), and one row's line form.
#include "core/database/database_queue_file.h"
#include "core/database/database_texts.h"
#include "fuzz_input.h"

#include <QFile>
#include <cstdlib>

namespace {

constexpr int fields = results_column_count_in_database;

// Every row read back from its own line form is the same row.
void check_line_form(const QStringList &row)
{
    const DatabaseQueueFile::Parsed again = DatabaseQueueFile::parse(DatabaseQueueFile::format_line(row), fields);
    if (again.rows.size() != 1 || again.rows.front() != row || again.unreadable != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    if (fuzz::take_choice(input, 2) == 0) {
        for (const QStringList &row : DatabaseQueueFile::parse(input, fields).rows)
            check_line_form(row);
        return 0;
    }
    // The first line is the ".head" file, the rest the queue file.
    const qsizetype lf = input.indexOf('\n');
    const QByteArray head = lf < 0 ? input : input.left(lf);
    const QByteArray rows = lf < 0 ? QByteArray() : input.mid(lf + 1);
    const QString path = fuzz::write_file(QStringLiteral("queue.txt"), rows);
    fuzz::write_file(QStringLiteral("queue.txt.head"), head);
    size_t expected = 0;
    {
        DatabaseQueueFile queue(path, fields);
        for (const QStringList &row : queue.front(queue.size()))
            check_line_form(row);
        queue.remove_front(1);
        QStringList row;
        for (int i = 0; i < fields; ++i)
            row << QString::number(i);
        queue.append(row);
        expected = queue.size();
    }
    // Whatever the file held, what is left of it reads back whole.
    if (DatabaseQueueFile(path, fields).size() != expected)
        std::abort();
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".head"));
    return 0;
}
