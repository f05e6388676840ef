/*
 * Lets other programs steer the station through files in a folder. A pass first checks the
 * folder's permissions, then merges the input bits and answers with the output bits, and last
 * looks at the request file. That file is taken only once it has looked the same for settle_ms, so
 * a single pass never serves it. It is then renamed, read, deleted and carried out line by line on
 * the DataExchangeTarget. The step counter, the refusal text and the last sighting of the request
 * file outlast a pass.
 */
#include "core/exchange/data_exchange.h"
#include "core/platform/text_lines.h"

#include "core/number_conversions.h"
#include "core/platform/windows1252.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString request_file_name = QStringLiteral("kq_param.kqa");
const QString inputs_file_name = QStringLiteral("kq_din_trig.kqt");
const QString outputs_file_name = QStringLiteral("kq_dout_trig.kqt");
constexpr qint64 max_inputs_size = 4096;
constexpr int max_text_argument = 2048;

// `first` counts columns from 1, so first 11 and width 10 read bytes 10 to 19. A line that ends
// earlier gives a shorter or empty field.
std::optional<int32_t> number_field(const QByteArray &line, int first, int width)
{
    const QByteArray f = line.mid(first - 1, width).trimmed();
    return try_str2int(std::string_view(f.constData(), size_t(f.size())));
}

// Reads a regular file without following a symlink, at most `limit` bytes.
std::optional<QByteArray> read_regular_file(const QString &path, qint64 limit)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. Type and size are then
    // checked on the open descriptor, so they describe the very file that is read.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buf, n);
        // Checked again while reading, as the file may grow after fstat.
        if (data.size() > limit) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return data;
}

} // namespace

// Cuts out the leading part that forms a number and hands just that to str2int: "12 on" passes on
// "12", "-$1Fg" passes on "-$1F", and "0x" without a digit gives 0. Only spaces are skipped in
// front.
int32_t leading_int(const QByteArray &text)
{
    int i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int end = i;
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    const bool hex = (end < text.size() && text[end] == '$')
        || (end + 1 < text.size() && text[end] == '0' && (text[end + 1] == 'x' || text[end + 1] == 'X'));
    if (hex)
        end += text[end] == '$' ? 1 : 2;
    const int digits_start = end;
    while (end < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[end])) : std::isdigit(static_cast<unsigned char>(text[end]))))
        ++end;
    if (end == digits_start)
        return 0;
    const QByteArray number = text.mid(i, end - i);
    return str2int(std::string_view(number.constData(), size_t(number.size())));
}

bool DataExchangeService::count_step()
{
    if (++step_counter_ > 10) {
        step_counter_ = 0;
        return true;
    }
    return false;
}

// Sets or clears refusal_ for the whole pass, so it has to run before the steps that may store a
// message there. Mode 0755 is served, 0775 is not.
bool DataExchangeService::folder_is_safe(const QString &folder)
{
    struct stat st{};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        refusal_.clear(); // a missing folder simply ends the pass
        return false;
    }
    // Anyone who can write into the folder could plant requests that change
    // sensor parameters; such a folder is not served.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        refusal_ = QStringLiteral("Data exchange folder is writable by others: not served");
        return false;
    }
    refusal_.clear();
    return true;
}

void DataExchangeService::pass(const QString &folder, DataExchangeTarget &target)
{
    if (!folder_is_safe(folder))
        return;
    serve_inputs(folder, target);
    serve_requests(folder, target);
}

// The inputs file stays in place and is applied again on later passes. An empty file reads as 0
// and clears the low eight bits; one that is missing, unreadable or too large changes nothing and
// gets no answer.
void DataExchangeService::serve_inputs(const QString &folder, DataExchangeTarget &target)
{
    const QString path = QDir(folder).filePath(inputs_file_name);
    if (!QFileInfo::exists(path))
        return;
    const auto data = read_regular_file(path, max_inputs_size);
    if (!data)
        return;
    const QList<QByteArray> lines = split_text_lines(*data);
    const int requested = lines.isEmpty() ? 0 : leading_int(lines.first());
    int pending = target.digital_in_changed();
    // Makes the low eight bits of `pending` equal to the requested ones and keeps the higher bits.
    // With pending 0x105 and requested 0x03, bits 1 and 2 differ and are flipped, which gives
    // 0x103.
    for (int bit = 0; bit < 8; ++bit) {
        if ((requested ^ pending) & (1 << bit))
            pending ^= 1 << bit;
    }
    target.set_digital_in_changed(pending);

    // The other program reads the file as a whole: it is replaced only once
    // every byte is on disk, and a failure is reported instead of passing
    // for an answer.
    QSaveFile out(QDir(folder).filePath(outputs_file_name));
    // Only the digits are upper-cased, the prefix is not: outputs 0x1A become "0x001A".
    const QByteArray answer =
        "0x" + QByteArray::number(target.digital_out() & 0xFFFF, 16).toUpper().rightJustified(4, '0') + "\r\n";
    if (!out.open(QIODevice::WriteOnly) || out.write(answer) != answer.size() || !out.commit())
        refusal_ = out.fileName() + QStringLiteral(" not written: ") + out.errorString();
}

void DataExchangeService::serve_requests(const QString &folder, DataExchangeTarget &target)
{
    const QString path = QDir(folder).filePath(request_file_name);
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        seen_.reset();
        return;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > max_request_size) {
        // Not a plain file (FIFO, symlink, device) or absurdly large: removed
        // unread so that it cannot block or flood the station.
        QFile::remove(path);
        seen_.reset();
        return;
    }
    const qint64 mtime_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const int64_t now = clock_->now_ms();
    // A first sighting or a change of size or time stamp restarts the wait. A file first seen at
    // 1000 ms and left unchanged is taken by the first pass at 1200 ms or later.
    if (!seen_ || seen_->size != st.st_size || seen_->mtime_ns != mtime_ns) {
        seen_ = Seen{st.st_size, mtime_ns, now};
        return;
    }
    if (now - seen_->since_ms < settle_ms)
        return;
    seen_.reset();

    // Claim the file by renaming it, so a writer starting a new request file
    // meanwhile is not deleted unread.
    const QString claimed = QDir(folder).filePath(request_file_name + QStringLiteral(".%1.claimed").arg(::getpid()));
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(claimed).constData()) != 0)
        return;
    const auto data = read_regular_file(claimed, max_request_size);
    // Deleted before its lines run, and also when the read failed, so a request file is not
    // carried out twice.
    QFile::remove(claimed);
    if (!data)
        return;
    for (const QByteArray &line : split_text_lines(*data))
        carry_out_line(line, target);
    target.refresh_parameter_pages();
}

// Columns 1 to 10 hold the key, the argument starts at column 11. Keys 0 to 255 are parameter
// numbers; a parameter line without a readable value does nothing, and neither does an unknown
// key.
void DataExchangeService::carry_out_line(const QByteArray &line, DataExchangeTarget &target)
{
    if (line.trimmed().isEmpty())
        return;
    const auto key = number_field(line, 1, 10);
    if (!key)
        return; // no number in the key columns: skipped, never parameter 0
    const int k = *key;
    auto text_argument = [&] {
        return from_windows1252(line.mid(10).trimmed().left(max_text_argument));
    };
    if (k >= 0 && k <= 255) {
        if (const auto value = number_field(line, 11, 10))
            target.request_parameter(k, *value);
        return;
    }
    switch (k) {
    case 0x8000:
        target.set_part_number(text_argument());
        break;
    case 0x8001:
        target.set_batch(text_argument());
        break;
    case 0x8002:
        target.set_part_name(text_argument());
        break;
    case 0x8003:
        target.set_comment(text_argument());
        break;
    case 0x9000:
        // Without a readable handle no call is made, so a garbled line cannot pass for handle 0,
        // which ReceiverChannel takes as the end of sending.
        if (const auto handle = number_field(line, 11, 20))
            target.register_value_receiver(uint32_t(*handle));
        break;
    case 0x9001:
        if (const auto handle = number_field(line, 11, 20))
            target.register_graph_receiver(uint32_t(*handle));
        break;
    // An empty or unreadable argument reads as 0: stopping is the safe
    // reading, and other programs send the bare key to stop.
    case 0xA000:
        target.graph_recording(number_field(line, 11, 10).value_or(0) != 0);
        break;
    case 0xA001:
        target.results_recording(number_field(line, 11, 10).value_or(0) != 0);
        break;
    case 0xA002:
        target.export_results_automatically();
        break;
    case 0xA003:
        target.clear_results_and_long_term_file();
        break;
    case 0xA004:
        target.request_zero();
        break;
    case 0xA005:
        target.request_reset();
        break;
    default:
        break;
    }
}
