#include "app/main_window.h"

#include "core/platform/com_port_aliases.h"
#include "core/platform/ini_file.h"
#include "core/platform/window_messages.h"
#include "core/ui/message_box.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// The cursor and values windows are created once at start-up and found by
// their instance names; before they exist their fields just keep the file's values.
QWidget *top_level_window(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name))
            return w;
    }
    return nullptr;
}

// Keeps the main window's last normal (not maximised, not minimised) bounds:
// the settings store those also while the window is maximised, and not every
// platform reports them once the window has left the normal state.
class NormalBoundsTracker : public QObject {
public:
    explicit NormalBoundsTracker(QWidget *window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("normal_bounds_tracker"));
        record();
        window->installEventFilter(this);
    }
    QRect bounds() const { return bounds_; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            record();
        return false;
    }

private:
    void record()
    {
        if (!(window_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
            bounds_ = QRect(window_->pos(), window_->size());
    }

    QWidget *window_;
    QRect bounds_;
};

// Qt reports Shift without telling left from right, so either Shift counts.
bool keyboard_reset_keys_held()
{
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier);
}

} // namespace

void TForm1::restore_ini_values()
{
    const QString file = settings_file_path();
    // A failure shows later as defaults on reading and as an error on writing.
    QDir().mkpath(QFileInfo(file).absolutePath());
    IniFile ini(file);

    SettingsEnvironment env = default_settings_environment();
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        env.desktop_width = s->virtualGeometry().width();
        env.desktop_height = s->virtualGeometry().height();
    }
    QWidget *cursor_window = top_level_window("form_cursor");
    QWidget *values_window = top_level_window("form_values");
    if (cursor_window) {
        env.cursor_window_width = cursor_window->frameGeometry().width();
        env.cursor_window_height = cursor_window->frameGeometry().height();
    }
    if (values_window) {
        env.values_window_width = values_window->frameGeometry().width();
        env.values_window_height = values_window->frameGeometry().height();
    }
    env.reset_keys_held = reset_keys_probe ? reset_keys_probe() : keyboard_reset_keys_held();

    const RestoreOutcome outcome = ::restore_ini_values(ini, settings, env);
    live.ext = external_channel_at_start(settings.extern_unit_f_selected);
    // A hand-edited value the station cannot use (a port beyond 65535, a
    // connection type it does not know) is replaced by its default; the
    // operator learns which.
    if (!outcome.rejected.isEmpty())
        open_message_box(this,
                         QStringLiteral("Settings file %1: replaced by their defaults:\n").arg(file)
                             + outcome.rejected.join(QChar('\n')),
                         "settings_rejected_message");

    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    move(settings.window_left, settings.window_top);
    resize(settings.window_width, settings.window_height);
    if (!findChild<QObject *>(QStringLiteral("normal_bounds_tracker"), Qt::FindDirectChildrenOnly))
        new NormalBoundsTracker(this);
    if (outcome.maximise)
        QCoreApplication::postEvent(this, new WindowMessageEvent(WM_SETMAX));

    if (cursor_window)
        cursor_window->move(settings.cursor_left, settings.cursor_top);
    if (values_window) {
        values_window->move(settings.values_left, settings.values_top);
        if (settings.values_visible) {
            lay_out_values_window();
            values_window->show();
        }
    }

    status_panel(1)->setText(connection_target_text(settings));
    settings_restored = true;
}

void TForm1::store_ini_values()
{
    if (!settings_restored)
        return;

    // The normal bounds are kept also while the window is maximised or minimised.
    const Qt::WindowStates state = windowState();
    settings.window_state = state.testFlag(Qt::WindowMinimized) ? 1 : state.testFlag(Qt::WindowMaximized) ? 2 : 0;
    QRect normal(pos(), size());
    if (settings.window_state != 0) {
        auto *tracker = dynamic_cast<NormalBoundsTracker *>(
            findChild<QObject *>(QStringLiteral("normal_bounds_tracker"), Qt::FindDirectChildrenOnly));
        if (tracker && tracker->bounds().isValid())
            normal = tracker->bounds();
    }
    settings.window_left = normal.x();
    settings.window_top = normal.y();
    settings.window_width = normal.width();
    settings.window_height = normal.height();

    if (QWidget *cursor_window = top_level_window("form_cursor")) {
        settings.cursor_left = cursor_window->x();
        settings.cursor_top = cursor_window->y();
    }
    if (QWidget *values_window = top_level_window("form_values")) {
        settings.values_left = values_window->x();
        settings.values_top = values_window->y();
        settings.values_visible = values_window->isVisible();
    }

    IniFile ini(settings_file_path());
    ::store_ini_values(ini, settings);
    ComPortAliases::station().store(ini);
    QString error;
    if (ini.save(&error))
        return;
    qCritical().noquote() << error;
    if (!quiet_close)
        show_modal_message(this, error, "settings_save_message", QMessageBox::Critical);
}

void TForm1::Maximize()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}
