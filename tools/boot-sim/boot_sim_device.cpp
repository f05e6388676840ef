/*
 * Simulates a device's serial boot loader behind the master side of a pseudo-terminal. Incoming
 * bytes gather in input_, on_readable() cuts them into frames, handle_frame() settles mode
 * changes, and handle_boot_command() edits the flash image and answers through reply(). Answers
 * queue in replies_ with a due time on the time_ clock; flush_due_replies() writes those that are
 * due and arms a timer for the next. Nothing flows until open() has succeeded, and drop_line()
 * ends the traffic in both directions. The work is done in slots on the event loop, without locks.
 */
#include "boot_sim_device.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char stx = 0x02;
constexpr char etx = 0x03;

bool is_delimiter(char c) { return c == 0x10 || c == 0x11; }

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Value of `text` read as hex digits; -1 when any is none.
long hex_value(const QByteArray &text)
{
    if (text.isEmpty())
        return -1;
    long v = 0;
    for (char c : text) {
        const int d = hex_digit(c);
        if (d < 0)
            return -1;
        // "01FF" runs through 0, 1 and 31 to 511. The callers pass four digits, so the value stays
        // at or below 65535.
        v = v * 16 + d;
    }
    return v;
}

void make_raw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

} // namespace

// The later initialisers read options_, not the moved-from parameter; that works only while
// options_ is declared ahead of flash_ and boot_mode_ in the class.
BootSimDevice::BootSimDevice(BootSimOptions options, QObject *parent)
    : QObject(parent), options_(std::move(options)), flash_(page_count * page_size, char(options_.initial_fill)),
      boot_mode_(!options_.start_in_normal_mode)
{
    time_.start();
    reply_timer_.setSingleShot(true);
    reply_timer_.setTimerType(Qt::PreciseTimer);
    connect(&reply_timer_, &QTimer::timeout, this, &BootSimDevice::flush_due_replies);
    reply_timer_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (reply_timer_fd_ >= 0) {
        reply_notifier_ = new QSocketNotifier(reply_timer_fd_, QSocketNotifier::Read, this);
        connect(reply_notifier_, &QSocketNotifier::activated, this, [this] {
            uint64_t expirations = 0;
            // Taking the count makes the descriptor unreadable again; left unread, it would
            // trigger the notifier over and over.
            [[maybe_unused]] const ssize_t n = ::read(reply_timer_fd_, &expirations, sizeof expirations);
            flush_due_replies();
        });
    }
}

BootSimDevice::~BootSimDevice()
{
    if (!options_.flash_out.isEmpty())
        write_flash(options_.flash_out);
    drop_line();
    delete reply_notifier_;
    if (reply_timer_fd_ >= 0)
        ::close(reply_timer_fd_);
}

void BootSimDevice::arm_reply_timer(qint64 due_ns)
{
    const qint64 now = time_.nsecsElapsed();
    // The division drops the fraction: with 2.7 ms left the QTimer runs 2 ms, flush_due_replies()
    // then finds the reply not yet due and comes back here for the rest.
    if (reply_timer_fd_ < 0) {
        if (!reply_timer_.isActive())
            reply_timer_.start(int((due_ns - now) / 1'000'000));
        return;
    }
    // The timerfd counts from now on the same monotonic clock.
    const qint64 wait = std::max<qint64>(due_ns - now, 1000);
    // The floor of 1000 ns matters because a zero it_value would disarm the timer. it_interval
    // stays zero, so it fires once; a wait of 1.5 s splits into 1 and 500,000,000.
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(wait / 1'000'000'000);
    spec.it_value.tv_nsec = long(wait % 1'000'000'000);
    ::timerfd_settime(reply_timer_fd_, 0, &spec, nullptr);
}

bool BootSimDevice::open(QString *error)
{
    master_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_fd_ < 0 || ::grantpt(master_fd_) != 0 || ::unlockpt(master_fd_) != 0) {
        if (error)
            *error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        drop_line();
        return false;
    }
    slave_path_ = QString::fromLocal8Bit(::ptsname(master_fd_));
    // Raw both ways: no echo of our replies back to us, no line editing.
    make_raw(master_fd_);
    slave_fd_ = ::open(::ptsname(master_fd_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_fd_ >= 0)
        make_raw(slave_fd_);
    notifier_ = new QSocketNotifier(master_fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &BootSimDevice::on_readable);
    update_links();
    return true;
}

void BootSimDevice::drop_line()
{
    // master_fd_ marks an open line, so a second call, such as the destructor's after a break,
    // does not emit line_dropped() again.
    if (master_fd_ < 0)
        return;
    delete notifier_;
    notifier_ = nullptr;
    ::close(master_fd_);
    master_fd_ = -1;
    if (slave_fd_ >= 0)
        ::close(slave_fd_);
    slave_fd_ = -1;
    replies_.clear();
    // A device that has left the bus is no longer listed.
    if (!options_.boot_link.isEmpty())
        QFile::remove(options_.boot_link);
    if (!options_.normal_link.isEmpty())
        QFile::remove(options_.normal_link);
    emit line_dropped();
}

bool BootSimDevice::write_flash(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(flash_) == flash_.size();
}

void BootSimDevice::update_links()
{
    if (master_fd_ < 0)
        return;
    auto place = [this](const QString &link, bool present) {
        if (link.isEmpty())
            return;
        // QFile::link() refuses a name that exists, so the old link goes first; with present false
        // the removal is all that is wanted.
        QFile::remove(link);
        if (present)
            QFile::link(slave_path_, link);
    };
    if (options_.controller) {
        // A TD spindle's port stays on the bus whatever its device does.
        place(options_.normal_link, true);
        place(options_.boot_link, true);
        return;
    }
    place(options_.boot_link, boot_mode_);
    place(options_.normal_link, !boot_mode_);
}

void BootSimDevice::set_boot_mode(bool on)
{
    if (boot_mode_ == on)
        return;
    boot_mode_ = on;
    if (!on && !options_.flash_out.isEmpty())
        write_flash(options_.flash_out);
    update_links();
    emit boot_mode_changed(on);
}

int BootSimDevice::unread_bytes() const
{
    int waiting = 0;
    if (master_fd_ < 0 || ::ioctl(master_fd_, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

void BootSimDevice::on_readable()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_fd_, buffer, sizeof buffer);
        if (n <= 0)
            break; // EAGAIN: all read; EIO: nobody has the port open
        received_.append(buffer, n);
        input_.append(buffer, n);
    }
    // Cut complete frames: STX, delimiter, ..., the same delimiter, ETX.
    for (;;) {
        const qsizetype start = input_.indexOf(stx);
        if (start < 0) {
            input_.clear();
            return;
        }
        // STX is the last byte so far; it stays in input_ until its delimiter arrives.
        if (start + 1 >= input_.size()) {
            input_.remove(0, start);
            return;
        }
        const char delimiter = input_[start + 1];
        // Only the STX is dropped, so in 02 02 10 the search finds the second STX next.
        if (!is_delimiter(delimiter)) {
            input_.remove(0, start + 1);
            continue;
        }
        const char tail[] = {delimiter, etx};
        // Searching from start + 2 keeps the opening delimiter from doubling as the closing one in
        // 02 10 03. The shortest frame is therefore four bytes, and handle_frame() can take off 4
        // without going negative.
        const qsizetype end = input_.indexOf(QByteArrayView(tail, 2), start + 2);
        if (end < 0) {
            input_.remove(0, start);
            return;
        }
        const QByteArray frame = input_.mid(start, end + 2 - start);
        input_.remove(0, end + 2);
        // A frame handled earlier in this loop may have dropped the line; what is left of the
        // input is then ignored.
        if (master_fd_ < 0)
            return;
        handle_frame(frame);
    }
}

void BootSimDevice::handle_frame(const QByteArray &frame)
{
    // Tested before the frame is stored: with a limit of 3, the fourth frame breaks the line and
    // does not appear in frames_.
    if (options_.drop_line_after >= 0 && frames_.size() >= options_.drop_line_after) {
        drop_line();
        return;
    }
    frames_.append(frame);
    const char delimiter = frame[1];
    const QByteArray inner = frame.mid(2, frame.size() - 4);
    if (!inner.endsWith("00")) {
        ++protocol_errors_;
        return;
    }
    const QByteArray command = inner.left(inner.size() - 2);
    // Empty and exit frames come ahead of the mode check below, so they are counted in either
    // mode. Neither gets a reply.
    if (command.isEmpty()) {
        // Sent to a TD spindle in normal operation: restart into the boot loader.
        ++empty_frames_;
        set_boot_mode(true);
        return;
    }
    if (command == "X" || command == "x") {
        ++exits_;
        set_boot_mode(false);
        return;
    }
    if (!boot_mode_)
        return; // normal operation does not speak the boot protocol
    handle_boot_command(delimiter, command, frame.size());
}

void BootSimDevice::handle_boot_command(char delimiter, const QByteArray &command, qint64 frame_bytes)
{
    // answered_ grows only in reply(), so rejected commands do not use up the limit. Once it is
    // reached, commands change neither the flash nor the counters.
    if (options_.silent_after >= 0 && answered_ >= options_.silent_after)
        return;
    if (command == "VG") {
        ++connects_;
        // A version of "04" is sent as "0400", and "04123" as "0412".
        reply(delimiter, "VG" + options_.version.left(4).leftJustified(4, '0'), frame_bytes, 0);
        return;
    }
    if (command.startsWith('E') && command.size() == 5) {
        const long page = hex_value(command.mid(1));
        if (page < 0 || page >= page_count) {
            ++protocol_errors_;
            return;
        }
        flash_.replace(int(page) * page_size, page_size, QByteArray(page_size, char(0xFF)));
        ++erases_;
        reply(delimiter, command, frame_bytes, 0);
        return;
    }
    if (command.startsWith("HP") && command.size() == 2 + 4 + 2 * page_size) {
        const long page = hex_value(command.mid(2, 4));
        const QByteArray hex = command.mid(6);
        // fromHex() skips characters that are no hex digits, so they have to be looked for
        // separately.
        const bool all_hex = std::all_of(hex.begin(), hex.end(), [](char c) { return hex_digit(c) >= 0; });
        const QByteArray data = QByteArray::fromHex(hex);
        if (page < 0 || page >= page_count || !all_hex || data.size() != page_size) {
            ++protocol_errors_;
            return;
        }
        // Flash programming only clears bits: a page not erased first keeps
        // the old ones, as on the real part.
        for (int i = 0; i < page_size; ++i)
            flash_[int(page) * page_size + i] = char(flash_[int(page) * page_size + i] & data[i]);
        ++programs_;
        // Only "HP" and the page go back, not the data. The flash has already changed; the write
        // delay just holds back the answer.
        reply(delimiter, command.left(6), frame_bytes, options_.write_delay_ms);
        return;
    }
    ++protocol_errors_;
}

void BootSimDevice::reply(char delimiter, const QByteArray &text, qint64 frame_bytes, int extra_delay_ms)
{
    ++answered_;
    QByteArray bytes = options_.noise;
    bytes.append(stx).append(delimiter).append(text).append("00").append(delimiter).append(etx);

    qint64 due = time_.nsecsElapsed();
    // line_free_ns_ is when the last frame finished arriving, so frames sent back to back queue up
    // behind one another. A program frame has 1036 bytes; at 115200 baud that is 10360 bits, or
    // about 89.9 ms.
    if (options_.line_rate > 0) {
        // The frame has only fully arrived after its line time.
        line_free_ns_ = std::max(line_free_ns_, due) + frame_bytes * 10 * 1'000'000'000LL / options_.line_rate;
        due = line_free_ns_;
    }
    due += qint64(options_.reply_delay_ms + extra_delay_ms) * 1'000'000;
    // The queue keeps the order of the commands, not of the due times: a quick answer behind a
    // page with a write delay waits for that page's answer.
    replies_.push_back({due, bytes});
    flush_due_replies();
}

void BootSimDevice::flush_due_replies()
{
    const qint64 now = time_.nsecsElapsed();
    while (!replies_.empty() && replies_.front().due_ns <= now && master_fd_ >= 0) {
        const QByteArray &bytes = replies_.front().bytes;
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        replies_.pop_front();
    }
    if (!replies_.empty())
        arm_reply_timer(replies_.front().due_ns);
}
