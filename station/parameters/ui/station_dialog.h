#pragma once

#include <QDialog>
#include <QPointer>

class QBoxLayout;
class QPushButton;

// Common behaviour of the station's small windows: centred on the main window
// whenever they are shown, kept inside the screen, and, for windows without a cancel role, deaf to the
// Escape key (only their buttons or their caller close them).
class StationDialog : public QDialog {
    Q_OBJECT
public:
    enum Option { NoOption = 0, NoTitleButtons = 1, StaysOnTop = 2, IgnoreEscape = 4, CentreOnMain = 8 };
    explicit StationDialog(const QString &name, int options, QWidget *parent = nullptr);

    // The main window the dialog centres on and places its boxes over; the
    // window shell sets it when it makes the dialog (none: no centring).
    void set_main_window(QWidget *main_window) { main_window_ = main_window; }

protected:
    QWidget *main_window() const { return main_window_; }
    // A default push button named `name`, centred on a row of its own at the
    // end of `layout`.
    QPushButton *add_centred_default_button(QBoxLayout *layout, const QString &name, const QString &caption);
    // OK (Button1, the default) and Cancel (Button2) at the right of a row of
    // their own at the end of `layout`.
    struct OkCancel {
        QPushButton *ok;
        QPushButton *cancel;
    };
    OkCancel add_ok_cancel_buttons(QBoxLayout *layout);

    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    int options_;
    QPointer<QWidget> main_window_;
};
