#pragma once

#include "core/boot_command_line.h"
#include "core/exit_codes.h"
#include "core/programming_run.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class BootTicker;

// vqboot's window: status, progress, "Through Controller", Program and Exit,
// and the log pane with "-d". A thin view over the programming run.
class BootWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int client_width = 692;
    static constexpr int client_height = 340;
    static constexpr int client_height_with_log = 617;

    // The page-file choice; returns the chosen name, or an empty string when
    // the operator cancelled. `preset` pre-fills the dialog.
    using FileChooser = std::function<QString(QWidget *parent, const QString &preset)>;
    // The error box for a refused page file.
    using ErrorBox = std::function<void(QWidget *parent, const QString &message)>;

    BootWindow(const BootCommandLine &command_line, ProgrammingRun &run, QWidget *parent = nullptr);
    ~BootWindow() override;

    void set_file_chooser(FileChooser chooser) { choose_file_ = std::move(chooser); }
    void set_error_box(ErrorBox box) { error_box_ = std::move(box); }

    // The exit code the program ends with (see README, "vqboot").
    BootExitCode exit_code() const { return exit_code_; }

    void Button1Click();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build_controls();
    void FormShow();
    void OnAfterShow();
    void CheckBox1Click(bool checked);
    void show_status(const QString &text, StatusColour colour);
    void add_log_line(const QString &line, bool always);
    void run_finished(RunOutcome outcome, bool close_program);
    void enable_program_button();

    BootCommandLine command_line_;
    ProgrammingRun &run_;
    BootTicker *ticker_ = nullptr;
    FileChooser choose_file_;
    ErrorBox error_box_;
    bool shown_once_ = false;
    bool debug_mode_ = false;
    BootExitCode exit_code_ = BootExitCode::Success;

    QFrame *Panel1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Image1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *label_version = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
};
