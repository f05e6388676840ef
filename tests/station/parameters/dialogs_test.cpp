/*
 * Drives the station's dialogs as a user would, with clicks, keys and menu actions, and checks
 * what they leave behind in the main window: the clear request, the wanted inputs, the mirrored
 * message and the part data. The fixture creates the main window first, publishes it as Form1 and
 * then creates the dialogs, and it takes them down in the opposite order. Dialog fields are set
 * before show(), because showing is what applies them. Two tests go one step further and run a
 * poll by hand, to see a click arrive as a command in the transmitter.
 */
#include "app/main_window.h"
#include "parameters/ui/form_about.h"
#include "parameters/ui/form_confirm.h"
#include "parameters/ui/form_dio.h"
#include "parameters/ui/form_error.h"
#include "parameters/ui/form_messagebox.h"
#include "parameters/ui/form_progress.h"
#include "parameters/ui/form_scan.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so flags and texts in the main window never carry
// over from one test to the next.
class Dialogs : public ::testing::Test {
protected:
    // Form1 is set before the station windows are created, and the main window gets a known place
    // and size for the tests that depend on its geometry.
    void SetUp() override
    {
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        create_station_windows();
        window->setGeometry(100, 80, 1024, 700);
    }
    // The dialogs go while the main window still exists, and Form1 is cleared before its object is
    // deleted, so the global never points to a dead window.
    void TearDown() override
    {
        destroy_station_windows();
        Form1 = nullptr;
        window.reset();
    }
    // findChild searches by object name and returns null when there is no such child, so a renamed
    // menu item or edit shows up here.
    QAction *menu_item(const char *name) const { return window->findChild<QAction *>(QString::fromLatin1(name)); }
    QLineEdit *edit(const char *name) const { return window->findChild<QLineEdit *>(QString::fromLatin1(name)); }

    // Runs `press` from the event loop of a modal exec() of `dialog`; returns exec's result.
    static int exec_and(QDialog *dialog, const std::function<void()> &press)
    {
        // The timer fires once exec() runs its event loop. `press` has to end the dialog, or
        // exec() would not return. With the dialog as context object the call is dropped if the
        // dialog is destroyed first.
        QTimer::singleShot(0, dialog, press);
        return dialog->exec();
    }

    // Held by pointer so that TearDown decides when the window dies, after the dialogs.
    std::unique_ptr<TForm1> window;
};

TEST(DialogsStartUp, WindowsAreCreatedOnceInTheStartUpOrder)
{
    // Built by hand instead of by the fixture, because creation and destruction are themselves
    // under test.
    TForm1 window;
    Form1 = &window;
    create_station_windows();
    const Tform_settings *first_settings = form_settings();
    // A second call must keep the existing windows; the settings pointer taken before shows
    // whether it did.
    create_station_windows();
    EXPECT_EQ(form_settings(), first_settings);
    QStringList names;
    for (QWidget *w : station_windows_in_creation_order()) {
        names << w->objectName();
        if (w != &window) {
            // Without a parent, Qt does not delete these windows along with the main window, so
            // they depend on destroy_station_windows.
            EXPECT_EQ(w->parent(), nullptr) << w->objectName().toStdString();
        }
    }
    EXPECT_EQ(names, QStringList({"Form1", "form_settings", "form_progress", "form_error", "form_dio", "form_pin",
                                  "form_export", "form_about", "form_confirm", "Form_graph_export", "form_ip_sensors",
                                  "form_cursor", "form_values", "form_messagebox", "form_database", "form_qs",
                                  "Form_scan"}));
    destroy_station_windows();
    // After the destruction, asking for a window must give null and not build it anew.
    EXPECT_EQ(Form_scan.built(), nullptr);
    EXPECT_EQ(Form_scan.get(), nullptr);
    EXPECT_EQ(form_settings(), nullptr);
    Form1 = nullptr;
}

TEST_F(Dialogs, ErrorDialogOkAndClearByFormType)
{
    // Clear requests a clearing for both form types, whereas OK does so for type 0 and merely
    // closes the dialog for type 1.
    struct Case {
        int form_type;
        bool press_clear;
        bool requests_clear;
    } cases[] = {{0, false, true}, {1, false, false}, {0, true, true}, {1, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "form_type " << c.form_type << (c.press_clear ? " Clear" : " OK"));
        // All four cases share one window, so a request left by the case before would hide a
        // missing one.
        window->error_clear_request = false;
        form_error->form_type = c.form_type;
        form_error->show_clear = true;
        form_error->error_text = "Sensor error";
        form_error->show();
        ASSERT_TRUE(form_error->btnok->isVisible());
        ASSERT_TRUE(form_error->btnclear->isVisible());
        QTest::mouseClick(c.press_clear ? form_error->btnclear : form_error->btnok, Qt::LeftButton);
        EXPECT_FALSE(form_error->isVisible());
        EXPECT_EQ(window->error_clear_request, c.requests_clear);
    }
}

TEST_F(Dialogs, ErrorDialogAppliesItsFieldsWhenShown)
{
    // Set on purpose: showing the dialog must empty the title again.
    form_error->setWindowTitle("Error");
    form_error->error_text = "Data drop in graph! Reduce output rate!";
    form_error->error_color = Qt::yellow;
    form_error->font_color = Qt::black;
    form_error->show_clear = false;
    form_error->form_type = 0;
    form_error->show();
    EXPECT_TRUE(form_error->windowTitle().isEmpty());
    EXPECT_EQ(form_error->xlb_error->text(), "Data drop in graph! Reduce output rate!");
    EXPECT_EQ(form_error->xlb_error->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(form_error->xlb_error->palette().color(QPalette::WindowText), QColor(Qt::black));
    // A QLabel paints its Window colour only with this property on; the right palette alone would
    // leave the yellow unseen.
    EXPECT_TRUE(form_error->xlb_error->autoFillBackground());
    EXPECT_FALSE(form_error->btnclear->isVisible());
    EXPECT_TRUE(form_error->btnok->isVisible());
    form_error->close();
}

TEST_F(Dialogs, WaitBannerHasNoButtonsAndIgnoresEscape)
{
    form_error->error_text = "Please wait!";
    // Type 2 hides OK, and with show_clear off no button is left.
    form_error->form_type = 2;
    form_error->show_clear = false;
    form_error->show();
    EXPECT_FALSE(form_error->btnok->isVisible());
    EXPECT_FALSE(form_error->btnclear->isVisible());
    // A plain QDialog is rejected by Escape, which would take the banner away while the work still
    // runs.
    QTest::keyClick(form_error, Qt::Key_Escape);
    EXPECT_TRUE(form_error->isVisible());
    form_error->close(); // the opener closes it
    EXPECT_FALSE(form_error->isVisible());
    // Closing from code is not an OK, so it must not ask for a clearing.
    EXPECT_FALSE(window->error_clear_request);
}

TEST_F(Dialogs, ModalErrorDialogReturnsAfterOk)
{
    form_error->form_type = 0;
    form_error->show_clear = false;
    // The click has to do both: end the modal loop and leave the clear request behind.
    exec_and(form_error, [] { form_error->btnok->click(); });
    EXPECT_TRUE(window->error_clear_request);
    EXPECT_FALSE(form_error->isVisible());
}

TEST_F(Dialogs, OkOnTheLostSamplesAlarmMakesTheNextPollSendEc)
{
    form_error->error_text = "Data drop in graph! Reduce output rate!";
    form_error->form_type = 0;
    form_error->show_clear = false;
    form_error->show();
    QTest::mouseClick(form_error->btnok, Qt::LeftButton);
    // The poll is run by hand, so one step must be enough to turn the request left by OK into a
    // queued command.
    ASSERT_EQ(window->link.poll_step(), SensorLink::PollOutcome::Queued);
    EXPECT_TRUE(window->link.transmitter.get_cmd().contains("EC"));
}

TEST_F(Dialogs, ClickedInputLampIsSentByTheNextPoll)
{
    form_dio->show();
    QTest::mouseClick(form_dio->pn_in[3], Qt::LeftButton);
    ASSERT_EQ(window->link.poll_step(), SensorLink::PollOutcome::Queued);
    // Lamp 3 stands for bit 3, and 1 << 3 is 8, hence the mask 0008 behind IS.
    EXPECT_TRUE(window->link.transmitter.get_cmd().contains("IS0008"));
}

TEST_F(Dialogs, ClickingAnInputLampTwiceLeavesTheWantedInputsAsTheyWere)
{
    form_dio->show();
    QTest::mouseClick(form_dio->pn_in[0], Qt::LeftButton);
    QTest::mouseClick(form_dio->pn_in[5], Qt::LeftButton);
    // Lamps 0 and 5 give 0x01 + 0x20 = 0x21. Lamp 3 adds 0x08, making 0x29, and its second click
    // takes just that bit away again, leaving the other two alone.
    ASSERT_EQ(window->digital_in_changed, 0x0021);
    QTest::mouseClick(form_dio->pn_in[3], Qt::LeftButton);
    EXPECT_EQ(window->digital_in_changed, 0x0029);
    QTest::mouseClick(form_dio->pn_in[3], Qt::LeftButton);
    EXPECT_EQ(window->digital_in_changed, 0x0021);
    QTest::mouseClick(form_dio->pn_out[3], Qt::LeftButton); // outputs are shown, not set
    EXPECT_EQ(window->digital_in_changed, 0x0021);
}

TEST_F(Dialogs, DioLampsShowBitsFromSevenAtTheLeftToZero)
{
    form_dio->show();
    // Lets pending layout work finish; before it the lamps may not have their final positions.
    QApplication::processEvents();
    // mapTo brings both lamps into the coordinates of the dialog, so they can be compared even if
    // they have different parent widgets.
    EXPECT_LT(form_dio->pn_in[7]->mapTo(form_dio, QPoint()).x(), form_dio->pn_in[0]->mapTo(form_dio, QPoint()).x());
    EXPECT_EQ(form_dio->pn_out[5]->objectName(), "pn_out5");
    // 0x81 lights lamps 7 and 0, and 0x02 lights lamp 1. The masks share no bit, so inputs shown
    // on the output lamps, or the reverse, would fail.
    form_dio->show_inputs(0x81);
    form_dio->show_outputs(0x02);
    for (int bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(form_dio->pn_in[size_t(bit)]->lit(), bit == 0 || bit == 7) << bit;
        EXPECT_EQ(form_dio->pn_out[size_t(bit)]->lit(), bit == 1) << bit;
    }
    EXPECT_EQ(form_dio->pn_in[0]->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(form_dio->pn_in[1]->palette().color(QPalette::Window), DioLamp::unlit_color());
}

TEST_F(Dialogs, IoStatusMenuTogglesTheDioWindow)
{
    ASSERT_NE(menu_item("IOStatus1"), nullptr);
    menu_item("IOStatus1")->trigger();
    EXPECT_TRUE(form_dio->isVisible());
    menu_item("IOStatus1")->trigger();
    EXPECT_FALSE(form_dio->isVisible());
    // Opened once more to close it with its own button, the other way out besides the menu.
    menu_item("IOStatus1")->trigger();
    QTest::mouseClick(form_dio->btnclose, Qt::LeftButton);
    EXPECT_FALSE(form_dio->isVisible());
}

TEST_F(Dialogs, MessageBoxCalledTwiceShowsTheSecondTextOnly)
{
    form_messagebox->dialog("Failed to initialize barcode scanner!");
    // The first box is still open here: dialog() returns without waiting for an answer, so a
    // second call replaces the text in the same window.
    form_messagebox->dialog("Parameter file not found!");
    EXPECT_TRUE(form_messagebox->isVisible());
    EXPECT_EQ(form_messagebox->Label1->text(), "Parameter file not found!");
    EXPECT_EQ(window->disp_message, "Parameter file not found!");
    // The box is centred on the outer frame of the main window. Without window decorations the
    // centre lies at x = 100 + 1024 / 2 = 612 and y = 80 + 700 / 2 = 430, and half the size of the
    // box is taken off each.
    const QRect main = window->frameGeometry();
    EXPECT_EQ(form_messagebox->x(), main.left() + main.width() / 2 - form_messagebox->width() / 2);
    EXPECT_EQ(form_messagebox->y(), main.top() + main.height() / 2 - form_messagebox->height() / 2);

    QTest::mouseClick(form_messagebox->Button1, Qt::LeftButton);
    EXPECT_FALSE(form_messagebox->isVisible());
    EXPECT_TRUE(window->disp_message.isEmpty());
}

TEST_F(Dialogs, MessageBoxClosedOtherwiseStopsMirroringItsText)
{
    form_messagebox->dialog("Firmware update!");
    // Escape must neither hide the box nor end the mirroring.
    QTest::keyClick(form_messagebox, Qt::Key_Escape);
    EXPECT_TRUE(form_messagebox->isVisible());
    EXPECT_EQ(window->disp_message, "Firmware update!");
    // Closed without Button1, the box still has to empty disp_message, or the main window would
    // keep a message that is no longer shown.
    form_messagebox->close();
    EXPECT_TRUE(window->disp_message.isEmpty());
}

TEST_F(Dialogs, ScanItemTwoGoesIntoTheBatchEdit)
{
    ASSERT_NE(edit("ed_result_batch"), nullptr);
    window->findChild<QLabel *>("lb_result_batch")->setText("Charge:"); // as a language file would
    // The item picks the caption, the target edit and the flag, and show() already reads it for
    // the caption, so it is set first.
    Form_scan->item = 2;
    Form_scan->show();
    EXPECT_EQ(Form_scan->Label1->text(), "Charge:");
    EXPECT_TRUE(Form_scan->Edit1->text().isEmpty());
    QTest::keyClicks(Form_scan->Edit1, "B-0815");
    QTest::keyClick(Form_scan->Edit1, Qt::Key_Return); // Enter presses the default button
    EXPECT_FALSE(Form_scan->isVisible());
    EXPECT_EQ(edit("ed_result_batch")->text(), "B-0815");
    EXPECT_TRUE(window->scanned_batch);
    // Just the flag of the scanned item may be set; the other three stay off.
    EXPECT_FALSE(window->scanned_toolno);
    EXPECT_FALSE(window->scanned_toolname);
    EXPECT_FALSE(window->scanned_comment);
    EXPECT_TRUE(edit("ed_result_partno")->text().isEmpty());
}

TEST_F(Dialogs, ScanDialogFillsEachItemFromAFreshEdit)
{
    const struct {
        int item;
        const char *label;
        const char *edit;
        // A pointer to member, so each row can name the flag its item has to set.
        bool TForm1::*flag;
    } items[] = {{0, "Part- / Tool-No.: ", "ed_result_partno", &TForm1::scanned_toolno},
                 {1, "Part-/Tool name: ", "ed_result_partname", &TForm1::scanned_toolname},
                 {3, "Comment:", "ed_result_comment", &TForm1::scanned_comment}};
    for (const auto &i : items) {
        SCOPED_TRACE(i.item);
        // Text from an earlier scan must be gone after show(), or the next code would be added to
        // it.
        Form_scan->Edit1->setText("left over");
        Form_scan->item = i.item;
        Form_scan->show();
        EXPECT_EQ(Form_scan->Label1->text(), QString::fromLatin1(i.label));
        EXPECT_TRUE(Form_scan->Edit1->text().isEmpty());
        Form_scan->Edit1->setText("code-" + QString::number(i.item));
        Form_scan->OKClick(); // as the barcode input confirms a scanned code
        EXPECT_EQ(edit(i.edit)->text(), "code-" + QString::number(i.item));
        EXPECT_TRUE(window.get()->*(i.flag));
    }
}

TEST_F(Dialogs, ScanDialogWithAnItemOutsideThePartDataFillsNothing)
{
    // Items 0 to 3 have a target edit. With 7, OK still closes the dialog, but no edit and no flag
    // may change.
    Form_scan->item = 7;
    Form_scan->show();
    Form_scan->Edit1->setText("x");
    Form_scan->OKClick();
    EXPECT_FALSE(Form_scan->isVisible());
    for (const char *name : {"ed_result_partno", "ed_result_partname", "ed_result_batch", "ed_result_comment"})
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    EXPECT_FALSE(window->scanned_toolno || window->scanned_toolname || window->scanned_batch || window->scanned_comment);
}

TEST_F(Dialogs, AboutOkWritesTheMasterFileOnlyWithShiftAndCtrl)
{
    int writes = 0;
    // Counts the calls in place of writing a file.
    form_about->write_master_language_file = [&] { ++writes; };
    Qt::KeyboardModifiers held;
    // Replaces the real keyboard state, which a test cannot rely on. `held` is captured by
    // reference, so each case can change the keys without setting the callback again.
    form_about->keyboard_modifiers = [&] { return held; };
    const struct {
        Qt::KeyboardModifiers held;
        int writes;
    } cases[] = {{Qt::ControlModifier, 0}, {Qt::ShiftModifier, 0}, {Qt::NoModifier, 0},
                 {Qt::ShiftModifier | Qt::ControlModifier, 1}};
    for (const auto &c : cases) {
        // Starts each case at zero, so the expected number counts the writes of a single OK.
        writes = 0;
        held = c.held;
        menu_item("About1")->trigger();
        ASSERT_TRUE(form_about->isVisible());
        QTest::mouseClick(form_about->Button1, Qt::LeftButton);
        EXPECT_FALSE(form_about->isVisible());
        EXPECT_EQ(writes, c.writes) << int(c.held);
    }
}

TEST_F(Dialogs, AboutShowsTheEditionNameAndVersion)
{
    window->set_color(1);
    menu_item("About1")->trigger();
    EXPECT_EQ(form_about->xLabel1->text(), "QDL-Station V3.11.00");
    // xLabel(n) has to lead to the label whose object name ends in that number.
    EXPECT_EQ(form_about->xLabel(2)->text(), form_about->findChild<QLabel *>("xLabel2")->text());
    EXPECT_TRUE(form_about->Button1->isDefault());
    form_about->close();
}

TEST_F(Dialogs, ConfirmationKeepsTheAnswer)
{
    form_confirm()->Label1->setText("Update sensor parameters?");
    // Starts from true, so No passes only if it really writes false and does not just leave the
    // field alone.
    form_confirm()->confirmation = true;
    EXPECT_EQ(exec_and(form_confirm(), [] { form_confirm()->btn_no->click(); }), QDialog::Rejected);
    EXPECT_FALSE(form_confirm()->confirmation);
    EXPECT_EQ(exec_and(form_confirm(), [] { form_confirm()->btn_yes->click(); }), QDialog::Accepted);
    EXPECT_TRUE(form_confirm()->confirmation);
}

TEST(DialogsProgress, TextIsTheRoundedShareDone)
{
    // The share is rounded, not cut: 2 of 3 is 66.7 and gives 67%, 3 of 200 is 1.5 and gives 2%, 1
    // of 300 is 0.33 and gives 0%. The range 5 to 5 has no width to divide by and gives 0%.
    const struct {
        int minimum, maximum, position;
        const char *text;
    } cases[] = {{0, 100, 50, "50%"}, {0, 3, 2, "67%"}, {0, 3, 1, "33%"}, {10, 20, 20, "100%"},
                 {0, 300, 1, "0%"},   {0, 200, 3, "2%"}, {5, 5, 5, "0%"}};
    for (const auto &c : cases)
        EXPECT_EQ(Tform_progress::progress_text(c.minimum, c.maximum, c.position), c.text)
            << c.minimum << ".." << c.maximum << " at " << c.position;
}

TEST_F(Dialogs, ProgressBarShowsTheStationText)
{
    form_progress->Progressbar1->setRange(0, 3);
    form_progress->Progressbar1->setValue(2);
    EXPECT_EQ(form_progress->Progressbar1->text(), "67%");
    // reset() takes the bar back to a state without a value, which shows no text at all rather
    // than 0%.
    form_progress->Progressbar1->reset();
    EXPECT_TRUE(form_progress->Progressbar1->text().isEmpty());
    form_progress->show();
    QTest::keyClick(form_progress, Qt::Key_Escape);
    EXPECT_TRUE(form_progress->isVisible()); // only its caller closes it
    form_progress->close();
}

} // namespace
