// The parameter and calibration pages, parameter files and access levels
// against the simulated sensor, through the window's own controls.
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "parameters/param_pages.h"
#include "core/settings/access_codes.h"
#include "parameters/param_file.h"
#include "parameters/ui/form_pin.h"
#include "app/station_windows.h"

#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// Drives a real station window against a simulated sensor on a pseudo terminal and checks both
// ends: what the controls show and which frames the sensor received. SetUp prepares the simulator
// and the settings but does not connect. A test can therefore change the sensor's tables or the
// settings first and then call connect_sensor(). The helpers find controls by object name, type as
// an operator would, and read back the received commands in order. Uploads and answers need time,
// so tests wait for a visible result before they compare exact lists or values.
struct ParamsWithSim : brisvane_test::StationWithSim {
    void SetUp() override
    {
        make_sim(on_pty());
        // Calibration parameter 0 as the offset percentages need it.
        sim->model().calib[0].value = 20000;
        sim->model().calib[0].max = 0xFFFF;
        start_station();
        // A fatal failure inside a helper leaves only that helper. Without this check SetUp would
        // go on to use a window that may not have been created.
        if (HasFatalFailure())
            return;
        window->show();
        window->settings.pin_key = "firm key";
        // The settings hold hashes, while the tests type the plain codes. The service code opens
        // level 2 and the supervisor code level 3.
        window->settings.service_code = hash_access_code("2222");
        window->settings.supervisor_code = hash_access_code("3333");
        window->settings.allow_supervisor_code = 1;
    }
    void connect_sensor()
    {
        connect_serial();
        // The serial number label serves as the sign that the sensor's data has arrived. Comparing
        // page contents before that would race with the connect sequence.
        ASSERT_TRUE(wait_until([&] { return !label("xlb_serial").isEmpty(); }, 30000ms));
    }
    template <typename T = QWidget>
    T *control(const char *name)
    {
        // A missing control is recorded as a non-fatal failure and null is returned, so a caller
        // that must survive absence has to use findChild directly. Pages are built on first use,
        // which makes absence a normal state for some controls.
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString label(const char *name)
    {
        const auto *l = window->findChild<QLabel *>(QString::fromLatin1(name));
        // A missing label reads as empty text and records no failure, so this can be polled while
        // waiting. It also means that an expectation of empty text holds when the label does not
        // exist.
        return l ? l->text() : QString();
    }
    QString text(const char *name) { return control<QLineEdit>(name)->text(); }
    // Types into an edit the way an operator does: focus, replace, Enter.
    void type_into(const char *name, const QString &typed)
    {
        QLineEdit *edit = control<QLineEdit>(name);
        edit->setFocus();
        edit->selectAll();
        // The first key replaces the selected text. An empty text sends no key at all and would
        // leave the old contents in place.
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Commands from the station, without frame bytes and checksum.
    QStringList commands_received(const char *prefix)
    {
        QStringList out;
        for (const QByteArray &frame : sim->received()) {
            // One byte is cut from the front and three from the end. An 18-byte frame thus yields
            // the 14 characters of a command such as PS000100000007.
            const QByteArray body = frame.mid(1, frame.size() - 4);
            if (body.startsWith(prefix))
                out << QString::fromLatin1(body);
        }
        return out;
    }
    int index_of(const QString &command)
    {
        // The position counts every received frame, not only matching ones, so two results can be
        // compared to tell which command came first. It is the first occurrence that is found. A
        // command that never came gives -1, which is less than any real position, so order checks
        // need sent() for the earlier command as well.
        int i = 0;
        for (const QByteArray &frame : sim->received()) {
            if (frame.mid(1, frame.size() - 4) == command.toLatin1())
                return i;
            ++i;
        }
        return -1;
    }
    bool sent(const QString &command) { return index_of(command) >= 0; }
    bool message_shown(const char *name)
    {
        // Only visible windows count, so a message that was closed but not yet deleted is not
        // taken for a new one.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible())
                return true;
        return false;
    }
    QString documents_file(const char *name)
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
    }
    bool tab_enabled(const char *pages, const char *sheet)
    {
        auto *p = control<QTabWidget>(pages);
        // The tab is looked up by its page, not by a fixed position. A page that is not in the tab
        // widget gives index -1, which Qt reports as not enabled.
        return p->isTabEnabled(p->indexOf(control(sheet)));
    }
    bool tab_visible(const char *pages, const char *sheet)
    {
        auto *p = control<QTabWidget>(pages);
        return p->isTabVisible(p->indexOf(control(sheet)));
    }
};

} // namespace

TEST_F(ParamsWithSim, PagesShowTheSensorsTablesAndTheSnapshotLivesWhileConnected)
{
    const QString snapshot = documents_file("connected_sensor.kqp");
    connect_sensor();
    // With 32000 counts for 50 Nm, the 800 counts of this parameter are 1.25 Nm. The expected text
    // comes from the window's own scale, so it follows the unit and format in use.
    EXPECT_EQ(text("ed_pp_00"), window->torque_scale.get_torque_string(800));
    EXPECT_EQ(text("ed_pp_01"), "0.5");
    EXPECT_EQ(control<QComboBox>("cb_pp_02")->currentIndex(), 1);
    EXPECT_EQ(text("ed_pp_20"), "192");
    EXPECT_EQ(text("ed_cp_F0"), "SIM-TT 50Nm     ");
    // The percentage depends on calibration parameter 0. At the 20000 set in SetUp, 10485 counts
    // are 5%, so 100% is about 209700 counts and 2000 counts come to 0.95%.
    EXPECT_EQ(text("ed_cp_03"), "2000 (0.95%)");
    EXPECT_EQ(control<QDial>("jw_pp_00")->maximum(), 32000);
    EXPECT_EQ(label("lu_pp_00"), "Nm");
    EXPECT_EQ(label("xlb_sensor_type"), "SIM-TT 50Nm     ");
    EXPECT_FALSE(label("xlb_torque_range").isEmpty());
    EXPECT_TRUE(label("lb_dev1").startsWith(QString::fromUtf8("\u00B1")));
    // Lists keep items above the sensor's maximum, disabled.
    EXPECT_EQ(control<QComboBox>("cb_pp_10")->count(), 10);
    // A group the sensor does not implement is hidden.
    EXPECT_TRUE(control("gb_cp_10")->isHidden());

    // Written after the tick that finished the connect sequence.
    ASSERT_TRUE(wait_until([&] { return QFile::exists(snapshot); }, 30s));
    const std::optional<ParamFileContent> saved = read_param_file(snapshot);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->snr, "SIM000000001");
    EXPECT_EQ(saved->params.at(0x00), "800");
    // The file holds the name without the padding spaces that the page shows, and numbers as
    // decimal text.
    EXPECT_EQ(saved->calib.at(0xF0), "SIM-TT 50Nm");
    window->BtnDisconnectClick();
    // There is no wait here: the snapshot must be gone by the time the disconnect call returns.
    EXPECT_FALSE(QFile::exists(snapshot));
    EXPECT_TRUE(label("xlb_sensor_type").isEmpty());
}

TEST_F(ParamsWithSim, TypedValuesGoOutAndStoreCommandsFollowEveryUpload)
{
    connect_sensor();
    // The PIN is made from the sensor's serial number and gives level 3 with calibration editing,
    // which the edits below need.
    ASSERT_TRUE(window->enter_password(window->generate_pin("SIM000000001"), false));
    EXPECT_EQ(window->supervisor, 3);

    // Leaving a field without typing changes nothing.
    control<QLineEdit>("ed_pp_00")->setFocus();
    // Moving the focus on ends the editing of the first field with its text untouched. The rounded
    // text on the page must not be read back as a new value.
    control<QLineEdit>("ed_pp_01")->setFocus();
    EXPECT_FALSE(upload_pending(window->params, 0));

    // The calibration value is typed first but its store button is pressed last. This lets the
    // test show that even the parameter store waits for uploads of the other table.
    type_into("ed_cp_03", "5%");
    EXPECT_EQ(window->calib_params[3].Value, 10485);
    type_into("ed_pp_01", "1.2");
    control<QPushButton>("btnParamSave")->click();
    control<QPushButton>("btncalibsave")->click();
    ASSERT_TRUE(wait_until([&] { return sent("PW") && sent("CW"); }, 30000ms));
    // A command carries the parameter number in four hex digits and the value in eight. 5% is
    // 10485, which is 28F5 in hex, and 1.2 is kept in tenths as 12, which is C.
    EXPECT_TRUE(sent("CS0003000028F5"));
    EXPECT_TRUE(sent("PS00010000000C"));
    EXPECT_LT(index_of("PS00010000000C"), index_of("PW"));
    // The parameter store must also come after the calibration upload, not only after the uploads
    // of its own table.
    EXPECT_LT(index_of("CS0003000028F5"), index_of("PW"));
    EXPECT_LT(index_of("CS0003000028F5"), index_of("CW"));
    EXPECT_EQ(sim->model().calib[3].value, 10485);
    EXPECT_EQ(sim->model().params[1].value, 12);
    EXPECT_EQ(text("ed_cp_03"), "10485 (5.00%)");

    // A compensation cell that is no number is refused and shows the table again.
    window->calib_params[0x30].implemented = true;
    // The cell shows the distance from 32767, so this value reads as 0. Typing -12 gives 32767 -
    // 12 = 32755. The entry is set up by hand in the window's table only; the simulator is not
    // involved in this part.
    window->calib_params[0x30].Value = window->calib_params[0x30].original_value = 32767;
    window->calib_params[0x30].max = 65535;
    auto *grid = control<QTableWidget>("sg_compensation");
    grid->item(1, 1)->setText("abc");
    EXPECT_EQ(window->calib_params[0x30].Value, 32767);
    EXPECT_EQ(grid->item(1, 1)->text(), "0");
    grid->item(1, 1)->setText("-12");
    EXPECT_EQ(window->calib_params[0x30].Value, 32755);
}

TEST_F(ParamsWithSim, ForceSensorGetsForceUnits)
{
    // This has to be set before connecting, because the station takes the sensor type from the
    // tables it reads then.
    sim->model().calib[7].value = 2; // Force : i-type
    connect_sensor();
    EXPECT_EQ(window->unit_type, unit_type_force);
    EXPECT_EQ(label("lu_pp_00"), "N");
    EXPECT_EQ(label("lu_pp_0A"), QString::fromUtf8("\u00B5m/s"));
    EXPECT_TRUE(label("xlb_torque_range").endsWith(" N"));
    EXPECT_EQ(control<QComboBox>("cb_cp_07")->currentIndex(), 2);
}

TEST_F(ParamsWithSim, UnitButtonRedrawsThePagesSoATypedTorqueGoesOutInTheNewUnit)
{
    connect_sensor();
    ASSERT_TRUE(window->enter_password(window->generate_pin("SIM000000001"), false));
    // Window 1 of the simulated 50 Nm sensor: 14000 to 18000 counts.
    EXPECT_EQ(text("ed_pp_03"), "21.875");
    EXPECT_EQ(label("lu_pp_03"), "Nm");
    // The target is the middle of the window: (14000 + 18000) / 2 = 16000 counts, which is 25 Nm.
    EXPECT_DOUBLE_EQ(window->target1, 25.0);

    // One press goes from Nm to mNm. Texts, unit labels and target must all change within the
    // click, since an edit is read in the unit current at that moment and a stale text would be
    // off by a factor of 1000.
    control<QPushButton>("btnPhysUnit1")->click();
    EXPECT_EQ(text("ed_pp_03"), "21875");
    EXPECT_EQ(label("lu_pp_03"), "mNm");
    EXPECT_EQ(label("lb_target1"), "25000 mNm");
    EXPECT_DOUBLE_EQ(window->target1, 25000.0);
    EXPECT_TRUE(label("xlb_torque_range").endsWith(" mNm"));

    // 30000 mNm is 30 Nm: 19200 counts of the 50 Nm range.
    type_into("ed_pp_03", "30000");
    EXPECT_EQ(window->params[3].Value, 19200);
    control<QPushButton>("btnParamSave")->click();
    ASSERT_TRUE(wait_until([&] { return sent("PW"); }, 30000ms));
    EXPECT_EQ(sim->model().params[3].value, 19200);
}

TEST_F(ParamsWithSim, LoadingUploadsChangedValuesInAscendingOrderOnce)
{
    connect_sensor();
    const QString f = brisvane_test::test_home() + "/load.kqp";
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Parameter 0x0B stands first in the file so that ascending upload order cannot come from the
    // file's own order. 99999 is beyond the maximum of parameter 0x07. The calibration values
    // match the simulated sensor, which avoids the question about another sensor type.
    file.write("[PartData]\r\nPartNo=P7\r\nPartBatch=B9\r\n[Device]\r\nSNR=SIM000000001\r\n[Param]\r\nP_0x0B=40\r\n"
               "P_0x00=900\r\nP_0x01=7\r\nP_0x07=99999\r\n[Calib_Param]\r\nP_0x05=50\r\nP_0x06=128\r\n");
    file.close();
    ASSERT_TRUE(window->read_params(f, false, true));
    // The load ends once the last value is queued; it goes out with the next send.
    ASSERT_TRUE(wait_until([&] { return !window->station().param_load_running(); }, 30000ms));
    // The result is not checked because the list comparison that follows reports a shortfall with
    // more detail.
    wait_until([&] { return commands_received("PS").size() >= 3; }, 30000ms);
    EXPECT_EQ(commands_received("PS"), QStringList({"PS000000000384", "PS000100000007", "PS000B00000028"}));
    // The sensor may log a frame before its table shows the value. 0x0B is uploaded last, so once
    // it has arrived the values of the lower numbers can be compared without waiting.
    EXPECT_TRUE(wait_until([&] { return sim->model().params[0x0B].value == 40; }, 30000ms));
    EXPECT_EQ(sim->model().params[0x00].value, 900);
    EXPECT_EQ(sim->model().params[0x07].value, 1600); // beyond its maximum: listed, not taken
    EXPECT_TRUE(wait_until([&] { return message_shown("param_file_skipped_message"); }, 30000ms));
    EXPECT_EQ(text("ed_result_partno"), "P7");
    EXPECT_TRUE(text("ed_result_batch").isEmpty()); // Param_Read_Batch is off

    // The sensor already holds these values, so a repeated load has nothing to upload and the
    // count must stay at three.
    window->read_params(f, false, true);
    // The store command goes only after every pending upload: once it is
    // out, a second load has had every chance to send.
    control<QPushButton>("btnParamSave")->click();
    ASSERT_TRUE(wait_until([&] { return sent("PW"); }, 30000ms));
    EXPECT_EQ(commands_received("PS").size(), 3);
}

TEST_F(ParamsWithSim, AScannedCodesParameterFileIsLoaded)
{
    const QString folder = brisvane_test::test_home() + "/codes";
    QDir().mkpath(folder);
    // Loading by code needs both the switch and the folder. The code followed by .kqp is the name
    // of the file looked for there.
    window->settings.bc_parameter = true;
    window->settings.bc_parameter_path = folder;
    connect_sensor();
    QFile file(folder + "/PART7.kqp");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Param]\r\nP_0x01=9\r\n[Calib_Param]\r\nP_0x05=50\r\nP_0x06=128\r\n");
    file.close();
    // The code comes in through the sensor's display text here, not through the scanner's
    // callback. The file only has to exist by this moment.
    sim->send_display("SPART7");
    EXPECT_TRUE(wait_until([&] { return sim->model().params[1].value == 9; }, 30000ms));
    EXPECT_FALSE(window->read_params_request);
    EXPECT_FALSE(sent("PW")); // uploaded, not stored
}

TEST_F(ParamsWithSim, ACodeScannedWhileAParameterFileLoadsWaitsItsTurn)
{
    const QString folder = brisvane_test::test_home() + "/turns";
    QDir().mkpath(folder);
    // Both files set the same parameter to different values, so a lost, mixed or reordered load
    // would show up in the upload list.
    for (const auto &[code, value] : {std::pair{"PARTA", 9}, std::pair{"PARTB", 5}}) {
        QFile file(folder + "/" + code + ".kqp");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Param]\r\nP_0x01=%1\r\n[Calib_Param]\r\nP_0x05=50\r\nP_0x06=128\r\n")
                       .arg(value)
                       .toLatin1());
    }
    window->settings.bc_parameter = true;
    window->settings.bc_parameter_path = folder;
    window->settings.barcode_prefix = "";
    connect_sensor();
    // Each new part starts with its part number: note whether a file was
    // still being read then.
    QList<bool> file_pending_at_start;
    auto *partno = window->findChild<QLineEdit *>("ed_result_partno");
    ASSERT_NE(partno, nullptr);
    // The handler runs at the moment the part number changes, which a later check could not
    // observe. Clearing the field is skipped, as only the start of a part matters.
    QObject::connect(partno, &QLineEdit::textChanged, window.get(), [&](const QString &text) {
        if (!text.isEmpty())
            file_pending_at_start << window->read_params_request;
    });

    window->comport_barcodeReceiveCallBack("PARTA\r");
    EXPECT_TRUE(window->read_params_request) << "the scanner's input returns while its file waits to be read";
    // No events are processed between the two calls, so the first file is certainly still waiting
    // when the second code arrives.
    window->comport_barcodeReceiveCallBack("PARTB\r");
    EXPECT_EQ(window->scan_code, "PARTA") << "the second code waits its turn";
    EXPECT_EQ(text("ed_result_partno"), "PARTA");
    EXPECT_TRUE(window->read_params_request_filename.endsWith("PARTA.kqp"));

    // Both conditions are needed: the second code must have been taken up and its file read. The
    // upload that follows takes further time and is awaited separately.
    ASSERT_TRUE(wait_until([&] { return window->scan_code == "PARTB" && !window->read_params_request; }, 30000ms));
    ASSERT_TRUE(wait_until([&] { return sim->model().params[1].value == 5; }, 30000ms));
    // Two entries mean each code started exactly one part, and both being false means neither
    // start met a file still waiting to be read.
    EXPECT_EQ(file_pending_at_start, (QList<bool>{false, false})) << "a part started while a file was read";
    EXPECT_EQ(commands_received("PS0001"), (QStringList{"PS000100000009", "PS000100000005"}))
        << "each code's own values reach the sensor, in the order scanned";
    EXPECT_EQ(text("ed_result_partno"), "PARTB");
}

TEST_F(ParamsWithSim, ALoadStartedWhileAnotherLoadsIsRefused)
{
    connect_sensor();
    const auto write = [](const QString &name, int value) {
        const QString f = brisvane_test::test_home() + "/" + name;
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The sensor's own range, so that no question about another sensor type comes.
        file.write(QStringLiteral("[Param]\r\nP_0x01=%1\r\n[Calib_Param]\r\nP_0x05=50\r\nP_0x06=128\r\n")
                       .arg(value)
                       .toLatin1());
        return f;
    };
    const QString first = write("first.kqp", 9);
    const QString second = write("second.kqp", 5);
    // The second load comes while the first waits for the sensor (a button,
    // a dropped file or a scanned code's file at that moment).
    QSignalSpy ends(&window->station(), &Station::param_load_finished);
    ASSERT_TRUE(window->read_params(first, false, true));
    ASSERT_TRUE(window->station().param_load_running()) << "the first load did not wait";
    // Unlike a second scanned code, a second direct load is not queued. It returns false and shows
    // a message, and the running load carries on undisturbed.
    EXPECT_FALSE(window->read_params(second, false, true));
    EXPECT_TRUE(message_shown("param_file_busy_message"));
    ASSERT_TRUE(wait_until([&] { return sim->model().params[1].value == 9; }, 30000ms));
    // Exactly one end is expected: the refused load must not report an end of its own.
    ASSERT_TRUE(wait_until([&] { return ends.size() == 1; }, 30000ms));
    EXPECT_EQ(ends[0][0].value<Station::ActionEnd>(), Station::ActionEnd::Done);
    EXPECT_EQ(commands_received("PS0001"), QStringList{"PS000100000009"}) << "the two files' values were mixed";

    // Once the first has finished, a load goes through again.
    ASSERT_TRUE(window->read_params(second, false, true));
    EXPECT_TRUE(wait_until([&] { return sim->model().params[1].value == 5; }, 30000ms));
}

TEST_F(ParamsWithSim, LevelsOpenTheirPagesAndCommands)
{
    window->settings.param_password = hash_access_code("1111");
    window->settings.enable_param_password = 1;
    connect_sensor();
    const QString pin = window->generate_pin("SIM000000001");
    struct Case {
        QString typed;
        bool ctrl_alt;
        int level;
        // What a user may do does not follow from the level alone. The PIN and the supervisor code
        // with Ctrl+Alt both give level 3, but only the latter shows all calibration groups and
        // the master language command.
        bool param_pages, calibration, all_calib_groups, calib_editing, master_language;
    };
    // The codes are entered one after another in the same window, so each row also checks that
    // rights of the row before are withdrawn. In the first two rows all calibration groups count
    // as shown although the calibration tab itself is hidden.
    const Case cases[] = {
        {"", false, 0, false, false, true, false, false},
        {"1111", false, 1, true, false, true, false, false},
        {"2222", false, 2, true, true, false, false, false},
        {"2222", true, 2, true, true, true, false, false},
        {pin, false, 3, true, true, false, true, false},
        {"3333", true, 3, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        const std::string name = c.typed.toStdString() + (c.ctrl_alt ? " with Ctrl+Alt" : "");
        ASSERT_TRUE(window->enter_password(c.typed, c.ctrl_alt)) << name;
        EXPECT_EQ(window->supervisor, c.level) << name;
        for (const char *sheet : {"ts_control_mode", "ts_angle_control_mode", "ts_communication_interface",
                                  "ts_signal_conditioning"})
            EXPECT_EQ(tab_enabled("PageControl2", sheet), c.param_pages) << name << " " << sheet;
        EXPECT_EQ(tab_visible("PageControl1", "TabSheet4"), c.calibration) << name;
        // isHidden() tells whether the group itself was hidden. isVisible() would also be false
        // just because its page is not the current tab.
        EXPECT_EQ(!control("gb_cp_07")->isHidden(), c.all_calib_groups) << name;
        EXPECT_FALSE(control("gb_cp_00")->isHidden()) << name; // calibration factors stay
        EXPECT_EQ(tab_visible("PageControl3", "ts_compensation"), c.all_calib_groups) << name;
        EXPECT_EQ(tab_enabled("PageControl3", "ts_sensor_calibration"), c.calib_editing) << name;
        EXPECT_EQ(control("btncalibsave")->isEnabled(), c.calib_editing) << name;
        EXPECT_EQ(window->findChild<QAction *>("CreateMasterLanguageFile1")->isVisible(), c.master_language) << name;
        EXPECT_FALSE(control("btn_set")->isEnabled()) << name; // connected: never
    }
    // A level from a code survives a reconnect; the settings open again once disconnected.
    window->BtnDisconnectClick();
    connect_sensor();
    EXPECT_EQ(window->supervisor, 3);
    window->BtnDisconnectClick();
    EXPECT_TRUE(control("btn_set")->isEnabled());
}

// The pages are built on first use: a code entered before takes effect on
// them when they are built, as if it were entered after.
TEST_F(ParamsWithSim, PagesBuiltAfterACodeShowWhatTheCodeAllows)
{
    ASSERT_TRUE(window->enter_password("2222", false));
    // This uses findChild because control() would record the expected absence as a failure.
    ASSERT_EQ(window->findChild<QWidget *>("gb_cp_07"), nullptr) << "the pages were built before their first use";
    // Making the calibration tab current is what builds its pages.
    control<QTabWidget>("PageControl1")->setCurrentWidget(control("TabSheet4"));
    ASSERT_NE(control("gb_cp_07"), nullptr);
    // The state is compared with itself and not with fixed values: entering the same code again
    // must change nothing. If the build had ignored the level, the second entry would alter the
    // list.
    const auto state = [&] {
        QStringList s;
        for (const char *sheet : {"ts_control_mode", "ts_angle_control_mode", "ts_communication_interface",
                                  "ts_signal_conditioning"})
            s << QString::number(tab_enabled("PageControl2", sheet));
        for (const char *sheet : {"ts_sensor_specification", "ts_sensor_calibration", "ts_sensor_calibration2",
                                  "ts_compensation"})
            s << QString::number(tab_enabled("PageControl3", sheet)) << QString::number(tab_visible("PageControl3", sheet));
        s << QString::number(control("gb_cp_07")->isHidden()) << QString::number(control("btncalibsave")->isEnabled());
        return s;
    };
    const QStringList built_after = state();
    ASSERT_TRUE(window->enter_password("2222", false));
    EXPECT_EQ(state(), built_after);
}

TEST_F(ParamsWithSim, WrongCodesSlowFurtherTries)
{
    ManualClock clock;
    // With a hand-driven clock the waiting time passes only when the test advances it, so the
    // outcome does not depend on how fast the test runs.
    window->password_throttle.set_clock(clock);
    connect_sensor();
    form_pin()->show();
    auto try_code = [&](const QString &code) {
        form_pin()->Edit1->setText(code);
        form_pin()->Button1->click();
    };
    for (int i = 0; i < 3; ++i)
        try_code("0000");
    // The third wrong code starts the waiting time but was itself still tried, so no notice is
    // shown yet. It appears with the next try that comes too early.
    EXPECT_TRUE(form_pin()->lb_wait->text().isEmpty());
    form_pin()->show();
    try_code("2222"); // the right code, but too early: not even tried
    EXPECT_EQ(window->supervisor, 0);
    EXPECT_TRUE(form_pin()->lb_wait->text().contains("1 s")) << form_pin()->lb_wait->text().toStdString();
    EXPECT_TRUE(form_pin()->isVisible());
    // 1000 ms is exactly the 1 s announced, so a code entered at the very end of the waiting time
    // must be accepted.
    clock.advance(1000);
    try_code("2222");
    EXPECT_EQ(window->supervisor, 2);
    EXPECT_FALSE(form_pin()->isVisible());
}

TEST_F(ParamsWithSim, LinkDroppingEndsTheOffsetAndTheLoadWithAMessage)
{
    connect_sensor();
    ASSERT_TRUE(window->enter_password("3333", false));
    auto *offset = control<QPushButton>("btnsetoffset");
    offset->click();
    // The button is disabled within the click itself, and its being enabled again later marks the
    // end of the averaging.
    EXPECT_FALSE(offset->isEnabled()) << "the offset runs: a second click is not taken";
    sim->drop_line();
    ASSERT_TRUE(wait_until([&] { return message_shown("offset_message"); }, 30000ms));
    EXPECT_TRUE(offset->isEnabled());
    EXPECT_FALSE(window->station().offset_running());
    EXPECT_FALSE(window->station().offset_average().ad_calc_average);

    // Reconnected, the sensor answers slowly and drops the line during a load.
    sim = std::make_unique<sensor_sim::SensorSim>(sensor_sim::SimOptions{});
    sim->options().pty = true;
    ASSERT_TRUE(sim->start());
    brisvane_test::present_as_usb_sensor(sim->pty_path());
    connect_sensor();
    // The delay is set after connecting, so only the load is slowed. Six values at 150 ms each
    // leave time to drop the line while some are still to be sent.
    sim->options().answer_delay_ms = 150;
    const QString f = brisvane_test::test_home() + "/slow.kqp";
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Param]\r\nP_0x00=1\r\nP_0x01=2\r\nP_0x03=3\r\nP_0x04=4\r\nP_0x05=5\r\nP_0x06=6\r\n"
               "[Calib_Param]\r\nP_0x05=50\r\nP_0x06=128\r\n");
    file.close();
    ASSERT_TRUE(window->read_params(f, false, true));
    // The line drops once the first value has gone out.
    ASSERT_TRUE(wait_until([&] { return !commands_received("PS").isEmpty(); }, 30000ms));
    sim->drop_line();
    ASSERT_TRUE(wait_until([&] { return message_shown("param_file_message"); }, 30000ms));
    EXPECT_FALSE(window->station().param_load_running());
    // A lost line ends the load as Failed, while closing the window ends it as Aborted.
    EXPECT_EQ(window->station().last_param_load_end(), Station::ActionEnd::Failed);
    EXPECT_TRUE(control("btn_param_open")->isEnabled());
    // Not connected: a load is refused at once.
    EXPECT_FALSE(window->read_params(f, false, true));
}

TEST_F(ParamsWithSim, OffsetIsAveragedFromTheStatusRecords)
{
    connect_sensor();
    ASSERT_TRUE(window->enter_password("3333", false));
    // Only the window's table is changed, not the sensor's. Without a calibration value there is
    // no scale for the offset, and parameter 2 shows that the refused attempt left the table
    // untouched.
    window->calib_params[0].Value = 0; // no calibration: refused with a message
    control<QPushButton>("btnsetoffset")->click();
    EXPECT_TRUE(message_shown("offset_message"));
    EXPECT_EQ(window->calib_params[2].Value, 0x8000);
    window->calib_params[0].Value = 20000;
    control<QPushButton>("btnsetoffset")->click();
    ASSERT_TRUE(wait_until([&] { return control("btnsetoffset")->isEnabled(); }, 60000ms));
    // By the scale above, where 10485 counts are 5%, this is an offset of 10%.
    EXPECT_EQ(window->calib_params[3].Value, 20971);
}

TEST_F(ParamsWithSim, ClosingDuringTheOffsetOrALoadEndsItFirstThenDisconnectsAndStoresTheSettingsOnce)
{
    const QString f = brisvane_test::test_home() + "/close.kqp";
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Param]\r\nP_0x00=1\r\nP_0x01=2\r\nP_0x03=3\r\nP_0x04=4\r\n[Calib_Param]\r\nP_0x05=50\r\nP_0x06=128\r\n");
    file.close();
    struct Case {
        const char *name;
        bool offset;
    };
    for (const Case c : {Case{"offset", true}, Case{"load", false}}) {
        SCOPED_TRACE(c.name);
        if (c.offset) {
            ASSERT_TRUE(window->enter_password("3333", false));
        }
        connect_sensor();
        // Set only after connecting, so that the connect sequence is not slowed as well.
        sim->options().answer_delay_ms = 100; // the action is still running at the close
        // Whether the station was still connected and the settings unstored
        // when the action ended.
        QList<QPair<bool, int>> at_end;
        const auto note_end = [&](Station::ActionEnd end) {
            EXPECT_EQ(end, Station::ActionEnd::Aborted);
            // The two values are taken inside the signal, the only moment that shows the order:
            // the timer still enabled means not yet disconnected, and the store count tells
            // whether the settings had already been written.
            at_end << qMakePair(window->timer2_enabled, window->settings_stores());
        };
        if (c.offset) {
            QObject::connect(&window->station(), &Station::offset_finished, window.get(), note_end);
            control<QPushButton>("btnsetoffset")->click();
            ASSERT_TRUE(window->station().offset_running());
        } else {
            QObject::connect(&window->station(), &Station::param_load_finished, window.get(), note_end);
            ASSERT_TRUE(window->read_params(f, false, true));
            ASSERT_TRUE(window->station().param_load_running());
        }
        const int stores_before = window->settings_stores();
        window->close();
        // The check follows close() directly, so the action must end within that call. One single
        // entry also proves that it ended only once.
        EXPECT_EQ(at_end, (QList<QPair<bool, int>>{{true, stores_before}}))
            << "the action ends before the disconnect and the settings store";
        EXPECT_FALSE(window->timer2_enabled);
        EXPECT_EQ(window->settings_stores(), stores_before + 1);
        QTest::qWait(50); // the window's part after the end runs: no message on a closing station
        EXPECT_FALSE(message_shown("offset_message"));
        EXPECT_FALSE(message_shown("param_file_message"));
        close_station();
        // The delay is removed before the station is opened again, so the next round connects at
        // normal speed.
        sim->options().answer_delay_ms = 0;
        reopen_station();
    }
}
