#pragma once

#include "parameters/ui/station_dialog.h"

#include <array>
#include <functional>

class QLabel;
class PictureBox;
class QPushButton;

// The about box: the edition's logo, program name and version, and the
// edition's seven firm lines (filled by the branding). Its OK with Shift and
// Ctrl held also writes the master language file for translators.
class Tform_about : public StationDialog {
    Q_OBJECT
public:
    explicit Tform_about(QWidget *parent = nullptr);

    PictureBox *Image1 = nullptr;
    QLabel *xLabel1 = nullptr; // program name and version
    // xLabel2..xLabel8: notice, firm, street, town, telephone and fax, web, e-mail.
    std::array<QLabel *, 7> edition_lines{};
    QLabel *xLabel(int n) const { return (n >= 2 && n <= 8) ? edition_lines[size_t(n - 2)] : nullptr; }
    QPushButton *Button1 = nullptr;
    // The edition's program name, set by the branding; shown before the version.
    QString program_name;

    // Where the keyboard state and the language file writer come from (the
    // writer is the main window's, set where the windows are created); tests
    // put their own in.
    std::function<Qt::KeyboardModifiers()> keyboard_modifiers;
    std::function<void()> write_master_language_file;

    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent *e) override;
};
