// The main window's menu commands and message handlers, each started the
// way the operator or a peer starts it.
#include "core/platform/com_port_aliases.h"
#include "core/platform/window_messages.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/comport/com_port.h"
#include "exports/ui/form_export.h"
#include "core/settings/access_codes.h"
#include "parameters/ui/form_about.h"
#include "parameters/ui/form_dio.h"
#include "parameters/ui/form_pin.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"

#include "sensor_sim.h"
#include "sim_peripherals.h"
#include "station/curves/sample_frames.h"
#include "support/simulated_usb_sensor.h"
#include "support/test_support.h"
#include "support/tick_paced_clock.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// Takes the files the station hands to the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Keeps each URL in the order it came, so a row that compares the whole list also proves that
    // nothing else was opened and nothing was opened twice.
    QList<QUrl> urls;
public slots:
    // Called by its name, which the rows give to QDesktopServices::setUrlHandler as the string
    // "open". It has to stay a slot taking one QUrl, as a rename would still compile.
    void open(const QUrl &url) { urls << url; }
};

// One row's world: a simulated sensor on a pseudo terminal, the main window with the station's
// other windows, and an empty program folder. The constructor builds it as a started station, not
// yet connected, and the helpers below play the operator. The destructor takes it down in a fixed
// order so the next row can build its own.
struct Commands {
    QTemporaryDir folder; // the program folder
    std::unique_ptr<sensor_sim::SensorSim> sensor;
    std::unique_ptr<brisvane_test::FastTicks> fast_ticks; // read by the window's station
    std::unique_ptr<TForm1> window;

    Commands()
    {
        // The texts are global and outlive a row. They are put back before the window is built
        // because rows compare wording, such as "Cannot open the manual".
        Messages.assign_defaults();
        sensor_sim::SimOptions o;
        o.pty = true;
        sensor = std::make_unique<sensor_sim::SensorSim>(o);
        sensor->start();
        brisvane_test::present_as_usb_sensor(sensor->pty_path());
        window = std::make_unique<TForm1>();
        // Form1 is only a borrowed pointer; `window` keeps the ownership. It is set before the
        // other station windows are created and cleared once the window is gone.
        Form1 = window.get();
        fast_ticks = std::make_unique<brisvane_test::FastTicks>(window->station());
        create_station_windows();
        // Points the window at the temporary folder, so the manual rows find just the files they
        // wrote with file().
        window->program_folder = folder.path();
        window->show();
        window->heartbeat().start();
    }
    ~Commands()
    {
        // Disconnects while the window and its link still exist. The window then goes before
        // `fast_ticks`, which its station reads, and before the other station windows.
        window->BtnDisconnectClick();
        window.reset();
        Form1 = nullptr;
        destroy_station_windows();
        // The environment belongs to the process, so without this the next row would start with
        // this row's device still set.
        qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
    }

    // Looks the action up by object name and gives null when there is none. Rows use the result
    // unchecked, so renaming an action in the window crashes its row instead of failing an
    // expectation.
    QAction *action(const char *name) const { return window->findChild<QAction *>(name); }
    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(name); }
    // Writes a file into the program folder and returns its full path. The content is flushed when
    // `f` goes out of scope, so the file is complete by the time the caller has the path.
    QString file(const char *name, const QByteArray &content = {}) const
    {
        QFile f(folder.filePath(QLatin1String(name)));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }
    // The timer alone does not count as connected: the link's start sequence must also have ended,
    // so a row's own commands do not mix with it.
    bool connected() const { return window->timer1_enabled && !window->link.sequence_running(); }
    // Connects through the button's handler and waits for the link. A failed ASSERT leaves only
    // this helper, so the calling row goes on and its later expectations fail as well.
    void connect_sensor()
    {
        window->settings.connect_usb_serial = "*";
        window->BtnConnectClick();
        ASSERT_TRUE(wait_until([&] { return connected(); }, 60s));
    }
    // The operator closes a modal dialog as soon as it shows.
    static void close_when_shown(QDialog *dialog)
    {
        // A zero timer runs when an event loop next turns, which is the dialog's own loop once it
        // is open. The call must therefore come before the command that opens the dialog, since
        // that command blocks until the dialog closes.
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    }
    // The operator types the service code into the PIN dialog and confirms.
    void enter_service_code_when_asked()
    {
        // The settings hold the hash while the dialog takes the plain code, so the two literals
        // have to stay equal.
        window->settings.service_code = hash_access_code("2222");
        QTimer::singleShot(0, form_pin(), [] {
            form_pin()->Edit1->setText("2222");
            form_pin()->Button1Click();
        });
    }
    // The operator answers the question the station asks next with `button`.
    static void answer_question(const QString &button)
    {
        QTimer::singleShot(0, [button] {
            // Acts only on a message box that is the active modal window at that moment. If
            // something else is open, the timer is spent and the question stays unanswered.
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!question)
                return;
            // Buttons are compared by their visible text, so `button` must match the wording
            // exactly.
            for (QAbstractButton *b : question->buttons())
                if (b->text() == button)
                    b->click();
        });
    }
    // The operator answers the next question No.
    static void answer_no()
    {
        QTimer::singleShot(0, [] {
            // Picks the button by its standard role, so this answer does not depend on the wording
            // or the language.
            if (auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                question->button(QMessageBox::No)->click();
        });
    }
    // A few polls later the sensor has still not been asked to store.
    void expect_nothing_stored()
    {
        // Counts "RR" polls instead of waiting a fixed time. With 5 polls seen, it waits until the
        // count reaches 9, which gives a wrongly queued store the time to go out. The "PW" count
        // covers the whole row, not just this wait.
        const int polled = sensor->count_of("RR");
        ASSERT_TRUE(wait_until([&] { return sensor->count_of("RR") > polled + 3; }, 30s));
        EXPECT_EQ(sensor->count_of("PW"), 0);
    }
    // Sends the drag-enter event and then the drop straight to the window. Both are handled before
    // this returns, so any question the drop raises must have its answer queued beforehand.
    void drop(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        // The events hold only a pointer to the mime data, so it has to outlive both sendEvent
        // calls.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        // A window that refuses the drag would not get a drop from the desktop either, so the
        // helper stops here.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    // `delta` is the vertical angle in eighths of a degree, 120 for a usual notch. The event goes
    // to the window itself and not to the focused button, so the window's handler has to look at
    // the focus.
    void wheel(int delta)
    {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    // A recorded curve whose snug point the operator edits.
    void record_curve()
    {
        // The bits are added to those already set, and show_value_items() then applies the changed
        // setting to the window.
        window->settings.visible_values_main |= (1 << 18) | (1 << 19);
        window->show_value_items();
        window->btnplayClick();
        // A start counts once its settling time is over.
        EXPECT_TRUE(wait_until([&] { return window->recording_started(); }, 30s));
        // One counter numbers every frame without a gap: idle 0, the six samples 1 to 6, then idle
        // 7. The idle frames enclose the curve at both ends.
        int sequence = 0;
        window->graph_sample_received(curves_test::idle(sequence++));
        for (double t : {1.0, 0.5, 2.0, 3.0, 4.0, 1.0}) {
            curves_test::FrameFields f;
            // Cuts the number to five characters: 0.5 becomes "0.500000" and then "0.500".
            f.torque = std::to_string(t).substr(0, 5);
            f.angle = "1.0";
            f.code = '1';
            f.sequence = sequence++;
            window->graph_sample_received(curves_test::frame(f));
        }
        window->graph_sample_received(curves_test::idle(sequence++));
    }
    // Finds a message box by object name among the window's children. Null means the message was
    // not shown, which several rows expect.
    QMessageBox *box(const char *name) const { return window->findChild<QMessageBox *>(name); }
};

// `name` labels a failure in the test output, and `run` gets a freshly built Commands.
struct Row {
    const char *name;
    std::function<void(Commands &)> run;
};

// Each row has its own window and sensor, but the settings file, port aliases and URL handlers
// belong to the process or the user account. Rows that touch these have to undo it or stand where
// it does no harm.
const Row rows[] = {
    {"File > Settings shows the dialog, then the connection target and the grid's popup commands",
     [](Commands &c) {
         c.window->settings.connect_type = ConnectType::usb;
         c.window->settings.connect_usb_serial = "SN0042";
         // The two switches differ on purpose, so a mix-up between the delete and invalidate
         // commands would show.
         c.window->settings.enable_delete = 1;
         c.window->settings.enable_invalidate = 0;
         bool shown = false;
         // The lambda may hold `shown` by reference because trigger() returns only after the
         // dialog has closed. The dialog is rejected, so the panel and the commands must follow
         // the settings even without OK.
         QTimer::singleShot(0, form_settings(), [&] {
             shown = form_settings()->isVisible();
             form_settings()->reject();
         });
         c.action("Settings1")->trigger();
         EXPECT_TRUE(shown);
         EXPECT_EQ(c.window->status_panel(1)->text(), "USB (SN0042)");
         EXPECT_TRUE(c.action("Deleteselection1")->isEnabled());
         EXPECT_FALSE(c.action("Invalidateselection1")->isEnabled());
     }},
    {"the SET button does the same for a LAN sensor",
     [](Commands &c) {
         c.window->settings.connect_type = ConnectType::lan;
         c.window->settings.ip1 = 10, c.window->settings.ip2 = 0, c.window->settings.ip3 = 0, c.window->settings.ip4 = 5;
         c.window->settings.port = 10001;
         // The opposite of the row before, so the delete command is seen both enabled and
         // disabled.
         c.window->settings.enable_delete = 0;
         Commands::close_when_shown(form_settings());
         c.button("btn_set")->click();
         EXPECT_EQ(c.window->status_panel(1)->text(), "LAN (10.0.0.5:10001)");
         EXPECT_FALSE(c.action("Deleteselection1")->isEnabled());
     }},
    {"View > I/O Status opens the window, and closes it when open",
     [](Commands &c) {
         c.action("IOStatus1")->trigger();
         EXPECT_TRUE(form_dio->isVisible());
         c.action("IOStatus1")->trigger();
         EXPECT_FALSE(form_dio->isVisible());
     }},
    {"Help > About shows the about box without waiting",
     [](Commands &c) {
         // Nothing is queued to close this window: if it were modal, trigger() would not return
         // and the row would hang.
         c.action("About1")->trigger();
         EXPECT_TRUE(form_about->isVisible());
     }},
    {"Extended view at level 2 with a USB sensor connected enables the update",
     [](Commands &c) {
         EXPECT_FALSE(c.action("Update1")->isEnabled()) << "disabled at start";
         EXPECT_FALSE(c.action("CreateMasterLanguageFile1")->isVisible()) << "hidden at start";
         c.connect_sensor();
         // Queued only after the connection is up. Queued earlier, the zero timer would run during
         // that wait, before the PIN dialog is open.
         c.enter_service_code_when_asked();
         c.action("Extendedview1")->trigger();
         EXPECT_EQ(c.window->supervisor, 2);
         EXPECT_TRUE(c.action("Update1")->isEnabled());
     }},
    {"Extended view at level 2 without a sensor leaves the update disabled",
     [](Commands &c) {
         // The level is reached just as in the row before, so the missing sensor is the only thing
         // left to keep the update disabled.
         c.enter_service_code_when_asked();
         c.action("Extendedview1")->trigger();
         EXPECT_EQ(c.window->supervisor, 2);
         EXPECT_FALSE(c.action("Update1")->isEnabled());
     }},
    {"F1 opens the English manual when the language has none",
     [](Commands &c) {
         OpenedUrls opened;
         // The handler is process-wide and points at a local object, so it is removed again before
         // `opened` goes out of scope.
         QDesktopServices::setUrlHandler("file", &opened, "open");
         const QString manual = c.file("Manual_English.pdf", "%PDF");
         // The folder holds only the English manual, so this language has to fall back to it.
         c.window->settings.program_language = "Francais";
         EXPECT_EQ(c.action("Manual1")->shortcut(), QKeySequence(Qt::Key_F1));
         c.action("Manual1")->trigger();
         QDesktopServices::unsetUrlHandler("file");
         EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(manual)});
         EXPECT_FALSE(c.box("manual_message"));
     }},
    {"a manual that is not there says so",
     [](Commands &c) {
         // A new program folder is empty, so neither a manual for the language nor the English one
         // can be found.
         c.action("Manual1")->trigger();
         ASSERT_TRUE(c.box("manual_message"));
         EXPECT_TRUE(c.box("manual_message")->text().startsWith("Cannot open the manual"));
     }},
    {"WM_AFTER_SHOW connects when automatic connection is on",
     [](Commands &c) {
         c.window->settings.auto_connect = 1;
         // postEvent takes ownership of the event and delivers it once the event loop runs, here
         // inside wait_until.
         QCoreApplication::postEvent(c.window.get(), new WindowMessageEvent(WM_AFTER_SHOW));
         EXPECT_TRUE(wait_until([&] { return c.connected(); }, 60s));
     }},
    {"WM_SETMAX maximises the window",
     [](Commands &c) {
         QCoreApplication::postEvent(c.window.get(), new WindowMessageEvent(WM_SETMAX));
         EXPECT_TRUE(wait_until([&] { return c.window->isMaximized(); }, 30s));
     }},
    {"a scanned EXPORT opens the results export as its button does",
     [](Commands &c) {
         SimBarcodeScanner scanner;
         ASSERT_TRUE(scanner.open());
         // Ties port number 31 to the scanner's pseudo terminal. The barcode setting below uses
         // the same number, and both must be in place before connecting, as the port is expected
         // open right after that.
         ComPortAliases::station().assign(31, scanner.pty.slave_path());
         c.window->settings.barcode_enable = true;
         c.window->settings.barcode_port = 31;
         c.window->settings.bc_parameter = false;
         c.connect_sensor();
         ASSERT_TRUE(c.window->comport_barcode->IsOpen());
         // The button is pressed only if results are off, so recording is on in either case before
         // the sensor sends one.
         if (!c.window->results_on)
             c.window->btnresultsplayClick();
         sensor_sim::Result r;
         r.peak = 5.5;
         r.serial = "SIM000000001";
         c.sensor->send_result(r);
         ASSERT_TRUE(wait_until([&] { return c.window->result_count() == 1; }, 30s));
         // The export window runs its own loop; the operator closes it.
         bool shown = false;
         // A repeating timer, because the scan arrives over the serial line at an unknown moment
         // and a single shot could run before the window is open. Declared after `shown`, it is
         // destroyed first, so its lambda does not outlive the flag.
         QTimer operator_closes;
         QObject::connect(&operator_closes, &QTimer::timeout, [&] {
             if (form_export()->isVisible()) {
                 shown = true;
                 form_export()->reject();
             }
         });
         operator_closes.start(10);
         scanner.scan("EXPORT");
         EXPECT_TRUE(wait_until([&] { return shown; }, 30s));
         EXPECT_EQ(c.window->result_count(), 1) << "the operator's export clears nothing";
     }},
    {"a drop of three files opens only the first, a graph file",
     [](Commands &c) {
         const QString graph = brisvane_test::data_path("graph_files/v15.kqg");
         // Opening the graph asks a question, so the answer is queued before the drop.
         Commands::answer_question("Actual");
         // No sensor is connected, so handling the second file would have raised the refusal
         // message. That makes the last check of this row a real proof that it was left alone.
         c.drop({graph, c.file("second.kqp", "[Param]\n"), c.file("third.txt")});
         EXPECT_EQ(c.window->dropfilename, graph);
         EXPECT_FALSE(c.window->curve_chart.series(1).empty()) << "the curve is loaded";
         EXPECT_FALSE(c.box("drop_refused_message")) << "the parameter file was left alone";
     }},
    {"a dropped parameter file, extension in lower case, is read and stored",
     [](Commands &c) {
         c.connect_sensor();
         // A file of this sensor's type: its range is the simulated sensor's.
         c.drop({c.file("tool.kqp", "[Param]\r\nP_0x07=100\r\n[Calib_Param]\r\nP_0x05=50\r\nP_0x06=128\r\n")});
         // The count of "PW" reaching one shows that the values were not only read but also stored
         // in the sensor.
         EXPECT_TRUE(wait_until([&] { return c.sensor->count_of("PW") == 1; }, 30s));
         EXPECT_TRUE(c.window->curve_chart.series(1).empty());
     }},
    {"a dropped parameter file of another sensor type, declined, is not stored",
     [](Commands &c) {
         c.connect_sensor();
         // Queued first, because the question opens while drop() is still running. The file's
         // P_0x05 is 100, where the file taken in the row before has 50.
         Commands::answer_no();
         c.drop({c.file("other.kqp", "[Param]\r\nP_0x07=100\r\n[Calib_Param]\r\nP_0x05=100\r\nP_0x06=128\r\n")});
         c.expect_nothing_stored();
         EXPECT_EQ(c.sensor->count_of("PS"), 0) << "nothing was loaded";
     }},
    {"a dropped parameter file that cannot be read is not stored",
     [](Commands &c) {
         c.connect_sensor();
         // A folder cannot be opened as a file whatever rights the test runs with, which a file
         // with its read permission removed would not guarantee.
         const QString folder_named_like_a_file = c.folder.filePath("unreadable.kqp");
         ASSERT_TRUE(QDir().mkdir(folder_named_like_a_file));
         c.drop({folder_named_like_a_file});
         ASSERT_TRUE(c.box("param_file_message"));
         c.expect_nothing_stored();
     }},
    {"a parameter file dropped without a sensor is refused with a message",
     [](Commands &c) {
         // Upper case here and lower case in the rows above show that the case of the extension
         // does not matter. The simulated sensor is running, but the station has not connected to
         // it.
         c.drop({c.file("TOOL.KQP", "[Param]\n")});
         ASSERT_TRUE(c.box("drop_refused_message"));
         EXPECT_EQ(c.sensor->count_of("PW"), 0);
     }},
    {"a dropped text file does nothing",
     [](Commands &c) {
         // Connected on purpose, so that a missing sensor cannot be the reason why nothing is
         // sent.
         c.connect_sensor();
         // Any command the drop asked for goes out before the next polls.
         const int polled = c.sensor->count_of("RR");
         c.drop({c.file("notes.txt", "hello")});
         ASSERT_TRUE(wait_until([&] { return c.sensor->count_of("RR") > polled + 3; }, 30s));
         EXPECT_EQ(c.sensor->count_of("PW"), 0);
         EXPECT_TRUE(c.window->curve_chart.series(1).empty());
         EXPECT_FALSE(c.box("drop_refused_message"));
     }},
    {"the wheel steps the snug point while its edit button has the focus",
     [](Commands &c) {
         c.record_curve();
         ASSERT_TRUE(c.button("bt_br_edit")->isEnabled());
         // A widget has the keyboard focus only while its window is active, so the row waits for
         // that before relying on setFocus().
         c.window->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(c.window.get()));
         c.button("bt_br_edit")->setFocus();
         const int start = c.window->snug.snug_point();
         // The button has the focus, but editing has not been switched on yet.
         c.wheel(120);
         EXPECT_EQ(c.window->snug.snug_point(), start) << "not editing: the up button is disabled";
         c.button("bt_br_edit")->click();
         c.button("bt_br_edit")->setFocus();
         // 360 is three notches in one event and still gives one step, so only the sign of the
         // turn counts. A turn of 0 below has no sign and must move nothing.
         c.wheel(360);
         EXPECT_EQ(c.window->snug.snug_point(), start + 1) << "one step, whatever the turn";
         c.wheel(0);
         EXPECT_EQ(c.window->snug.snug_point(), start + 1);
         c.wheel(-120);
         EXPECT_EQ(c.window->snug.snug_point(), start);
         c.button("bt_br_down")->setFocus();
         c.wheel(120);
         EXPECT_EQ(c.window->snug.snug_point(), start) << "the focus is elsewhere";
     }},
    // Last: OK stores the chosen language in the settings file, which later
    // rows' windows would read.
    {"F1 opens the manual of the language chosen in the settings dialog",
     [](Commands &c) {
         // The dialog offers the language files in upper case and stores
         // the chosen item as it shows it.
         const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
         QDir().mkpath(data);
         // QFile::copy does not overwrite, so a file left by an earlier run would make the copy
         // fail.
         QFile::remove(data + "/Deutsch.lan");
         ASSERT_TRUE(QFile::copy(brisvane_test::data_path("language/Deutsch.lan"), data + "/Deutsch.lan"));
         // findText gives -1 if the language is not offered. Nothing would then be chosen, and the
         // ASSERT on the stored language ends the row.
         QTimer::singleShot(0, form_settings(), [] {
             form_settings()->xcb_language->setCurrentIndex(form_settings()->xcb_language->findText("DEUTSCH"));
             form_settings()->Button1->click();
         });
         c.action("Settings1")->trigger();
         ASSERT_EQ(c.window->settings.program_language, "DEUTSCH");
         // The English manual is there as well, so falling back to it by mistake would show up as
         // a wrong URL. The stored "DEUTSCH" has to find Manual_Deutsch.pdf in spite of the
         // different case.
         c.file("Manual_English.pdf", "%PDF");
         const QString manual = c.file("Manual_Deutsch.pdf", "%PDF");
         OpenedUrls opened;
         QDesktopServices::setUrlHandler("file", &opened, "open");
         c.action("Manual1")->trigger();
         QDesktopServices::unsetUrlHandler("file");
         EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(manual)});
         EXPECT_FALSE(c.box("manual_message"));
     }},
};

// Runs the rows in table order. A failed ASSERT leaves only that row's lambda, so the following
// rows still run, and the trace tells which row a failure belongs to.
TEST(MainWindowCommands, EachCommandAndHandlerHasItsEffect)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Built inside the loop, so one row's window and sensor are gone before the next row's are
        // made.
        Commands c;
        row.run(c);
    }
}

} // namespace

#include "main_window_commands_test.moc"
