#pragma once

#include "core/heartbeat.h"
#include "core/station_settings.h"

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QMenu;
class QAction;
class QTabWidget;
class QWidget;
class QPushButton;
class QStatusBar;

// The station's main window. It owns the station's state for the whole run
// (settings fields, connection state, parameter tables, receive buffers, live
// records, curves, results) and drives everything from the 10 ms tick.
// The logic lives in headless classes; this window wires them to controls.
class TForm1 : public QMainWindow, public StationSettings {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Edition number of the branding; the program main block sets it to 1.
    int DEFAULT_VENDOR = 0;

    // --- tick and start-up state ---
    bool timer_running = false;  // guard of the receive part of the tick
    bool timer2_running = false; // guard of the poll step
    bool timer1_running = false; // guard of the transmitter step
    bool timer1_enabled = false;
    bool timer2_enabled = false;
    bool init_done = false;
    std::array<int, 101> col_widths{};

    // Receive accumulators: command stream (serial or TCP), UDP curves, UDP results.
    QByteArray inbuffer;
    QByteArray graph_buffer;
    QByteArray results_buffer;

    // Branding fields (set_color).
    QString prg_name;
    QString advanced_string;

    // Status bar panel i (0..5).
    QLabel *status_panel(int i) const { return status_panels_.at(size_t(i)); }

    // Event handlers of the frame.
    void FormShow();
    void FormResize();
    void OnFireTimer();
    void FormClose();
    void FormDestroy();
    void OnAfterShow();

    // Number of ticks handled so far (for tests and diagnostics).
    quint64 ticks() const { return ticks_; }
    Heartbeat &heartbeat() { return *heartbeat_; }

    // ---- Settings file (main_window_settings.cpp) ----
    // The settings fields come from StationSettings (a base of this class).
    void restore_ini_values();
    void store_ini_values();
    void Maximize(); // WM_SETMAX: the stored state was maximised
    // Whether Left Shift and Ctrl are held while the station starts (settings
    // reset); empty asks the keyboard. Tests set it.
    std::function<bool()> reset_keys_probe;
    // Set when the station closes without an operator at the screen (SIGTERM,
    // SIGINT): a failure to save the settings then goes to stderr only.
    bool quiet_close = false;
    // True once the settings have been read; until then closing writes nothing,
    // so an early close never replaces the file with defaults.
    bool settings_restored = false;

    // ---- Message texts and language files (main_window_language.cpp) ----
    void loadlanguage(const QString &language);
    void write_master_language_file();

    // ---- Edition branding (parameters/ui/main_window_branding.cpp) ----
    void set_color(int vendor);

    // ---- Sensor link: framing, transmitter, splitter, answers, poll (main_window_link.cpp) ----
    QByteArray parse_string(const QByteArray &buffer);
    void Timer2Timer();
    void Timer1Timer();

    // ---- Sensor transports and connection (main_window_connection.cpp) ----
    void receive_serial_input();
    void BtnConnectClick();
    void BtnDisconnectClick();

    // ---- Curves and graph view (main_window_curves.cpp) ----

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    static constexpr int minimum_outer_width = 1024;
    static constexpr int minimum_client_height = 492;

    void build_controls();
    void set_caption();

    std::unique_ptr<Heartbeat> heartbeat_;
    std::array<QLabel *, 6> status_panels_{};
    bool shown_once_ = false;
    bool closed_ = false;
    quint64 ticks_ = 0;
};

extern TForm1 *Form1;
