#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>

class QSocketNotifier;

// What the simulated device does, and how it fails on purpose.
struct BootSimOptions {
    QByteArray version = "0412";  // boot loader version in the "VG" reply (4 characters)
    int reply_delay_ms = 0;       // every reply comes this much later
    int write_delay_ms = 0;       // flash write time of a page ("HP")
    int silent_after = -1;        // answer only this many commands, then nothing
    int drop_line_after = -1;     // the line breaks when frame N + 1 arrives
    int line_rate = 0;            // > 0: a frame takes its line time (10 bits a byte) to arrive
    QByteArray noise;             // bytes sent ahead of every reply
    bool start_in_normal_mode = false; // a device in normal operation; empty frames send it to boot mode
    bool controller = false;      // the port is a TD spindle's: it stays on the bus in every mode
    uint8_t initial_fill = 0x00;  // flash content before any erase (the "old firmware")
    QString boot_link;            // symlink to the pty while in boot mode
    QString normal_link;          // symlink to the pty while in normal operation
    QString flash_out;            // the flash is written here on leaving boot mode and on exit
};

// A device's serial boot loader: a flash of 2048 pages of 512 bytes behind a
// pseudo-terminal, answering connect ("VG"), erase ("E" + page) and program
// ("HP" + page + data) frames with the delimiter they came with, and leaving
// boot mode on the exit frames.
class BootSimDevice : public QObject {
    Q_OBJECT
public:
    static constexpr int page_count = 2048;
    static constexpr int page_size = 512;

    explicit BootSimDevice(BootSimOptions options, QObject *parent = nullptr);
    ~BootSimDevice() override;

    bool open(QString *error = nullptr);
    QString slave_path() const { return slave_path_; }
    bool line_up() const { return master_fd_ >= 0; }
    void drop_line();

    bool in_boot_mode() const { return boot_mode_; }
    QByteArray page(int number) const { return flash_.mid(number * page_size, page_size); }
    const QByteArray &flash() const { return flash_; }
    bool write_flash(const QString &path) const;

    const QByteArray &received() const { return received_; } // every byte, as it came
    int unread_bytes() const;                                 // sent to the device, not yet taken in
    const QList<QByteArray> &frames() const { return frames_; } // every complete frame
    int connects() const { return connects_; }
    int erases() const { return erases_; }
    int programs() const { return programs_; }
    int exits() const { return exits_; }
    int protocol_errors() const { return protocol_errors_; }
    int empty_frames() const { return empty_frames_; }

signals:
    void boot_mode_changed(bool boot_mode);
    void line_dropped();

private:
    void on_readable();
    void handle_frame(const QByteArray &frame);
    void handle_boot_command(char delimiter, const QByteArray &command, qint64 frame_bytes);
    void reply(char delimiter, const QByteArray &text, qint64 frame_bytes, int extra_delay_ms);
    void flush_due_replies();
    void set_boot_mode(bool on);
    void update_links();

    BootSimOptions options_;
    int master_fd_ = -1;
    int slave_fd_ = -1; // held open so the master never sees a hang-up between sessions
    QString slave_path_;
    QSocketNotifier *notifier_ = nullptr;

    QByteArray flash_;
    QByteArray input_;
    QByteArray received_;
    QList<QByteArray> frames_;
    bool boot_mode_ = true;
    int answered_ = 0;
    int connects_ = 0, erases_ = 0, programs_ = 0, exits_ = 0, protocol_errors_ = 0, empty_frames_ = 0;

    struct PendingReply {
        qint64 due_ns;
        QByteArray bytes;
    };
    std::deque<PendingReply> replies_;
    QElapsedTimer time_;
    qint64 line_free_ns_ = 0;
    // Replies paced by the line time are due to the microsecond: a timerfd
    // wakes the event loop at that moment (a QTimer counts whole
    // milliseconds, and waiting out the rest by spinning takes the CPU the
    // program under test needs). The QTimer stands in where no timerfd opens.
    int reply_timer_fd_ = -1;
    QSocketNotifier *reply_notifier_ = nullptr;
    QTimer reply_timer_;
    void arm_reply_timer(qint64 due_ns);
};
