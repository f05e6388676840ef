// The cursor and values windows, driven through the main window's buttons:
// stepping over a known curve, the switch between live and stored curve,
// units, and the values window fed by the simulated sensor.
#include "core/texts/message_texts.h"
#include "core/ui/graph_view.h"
#include "app/main_window.h"
#include "exports/cursor/values_window_layout.h"
#include "exports/ui/form_cursor.h"
#include "exports/ui/form_values.h"
#include "app/station_windows.h"
#include "station/curves/sample_frames.h"

#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using brisvane_test::data_path;
using brisvane_test::wait_until;
using namespace curves_test;
using namespace std::chrono_literals;

TEST(ValuesWindowLayout, BoxesStackByMaskAndAngleMeasurement)
{
    struct Case {
        uint32_t mask;
        bool angle;
        std::vector<std::pair<int, int>> shown; // box, top
        int client_height;
    };
    const Case cases[] = {
        {0x0003, true, {{0, 1}, {1, 51}}, 106},
        {0x0003, false, {{0, 1}, {1, 51}}, 106},
        // Without angle measurement angle, speed, power and trigger angle stay hidden.
        {0x3FE8, false, {}, 6},
        {0x3FE8, true, {{3, 1}, {5, 51}, {6, 101}, {7, 151}, {8, 201}, {9, 251}, {10, 301}, {11, 351}, {12, 401}, {13, 451}}, 506},
        {(1u << 21) | (1u << 18) | (1u << 4), false, {{4, 1}, {18, 51}, {21, 101}}, 156},
        {0, true, {}, 6},
    };
    for (const Case &c : cases) {
        const ValuesWindowLayout l = values_window_layout(c.mask, c.angle);
        std::vector<std::pair<int, int>> shown;
        for (int i = 0; i < ValuesWindowLayout::box_count; ++i)
            if (l.top[size_t(i)] >= 0)
                shown.emplace_back(i, l.top[size_t(i)]);
        EXPECT_EQ(shown, c.shown) << std::hex << c.mask;
        EXPECT_EQ(l.client_height, c.client_height) << std::hex << c.mask;
    }
}

namespace {

struct CursorWindow : ::testing::Test {
    ManualClock clock;
    TForm1 form;
    int sequence = 0;

    void SetUp() override
    {
        Messages.assign_defaults();
        form.set_curves_clock(clock);
        Form1 = &form;
        create_station_windows();
        form.show();
    }
    void TearDown() override
    {
        destroy_station_windows();
        Form1 = nullptr;
    }
    QPushButton *button(const char *name) { return form.findChild<QPushButton *>(name); }
    QString text(const char *name) { return form_cursor->findChild<QLabel *>(name)->text(); }
    // A live curve: torque rises by 0.5 per sample, angle by 3 degrees.
    void record_live_curve(int samples)
    {
        form.btnplayClick(); // the play button's handler: no sensor here enables the button
        clock.advance(TForm1::recording_start_delay_ms); // recorded from 100 ms after the start
        ASSERT_TRUE(form.recording_started());
        form.graph_sample_received(idle(sequence++));
        for (int i = 0; i < samples; ++i) {
            FrameFields f;
            f.torque = QByteArray::number(i * 0.5, 'f', 3).toStdString();
            f.angle = QByteArray::number(i * 3.0, 'f', 1).toStdString();
            f.code = '1';
            f.sequence = sequence++;
            form.graph_sample_received(frame(f));
        }
        form.graph_sample_received(idle(sequence++));
        button("BtnStop")->click();
    }
    // The reference curve of the graph file: times 0.0125, 0.025, 0.0375 s,
    // torques 12.5, 20, 30 Nm, angles 45, 90, 135 degrees.
    void load_stored_curve() { ASSERT_TRUE(form.open_graph_file_into(data_path("graph_files/v14.kqg"), SeriesSet::reference)); }
    void press_keypad(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeypadModifier);
        QCoreApplication::sendEvent(form_cursor, &press);
    }
};

} // namespace

TEST_F(CursorWindow, StepsOverTheLiveCurveInTwoUnitsAndBothAxes)
{
    record_live_curve(20);
    const ChartSeries &over_time = form.curve_chart.series(2);
    ASSERT_EQ(over_time.count(), 20u);
    button("btnCursor")->click();
    ASSERT_TRUE(form_cursor->isVisible());
    EXPECT_TRUE(form.show_cursor);
    EXPECT_FALSE(form_cursor->cb_stored->isChecked());
    EXPECT_EQ(text("lb_y"), "0 Nm");

    form_cursor->bu->click();
    form_cursor->bu->click();
    press_keypad(Qt::Key_Plus);
    press_keypad(Qt::Key_Minus);
    press_keypad(Qt::Key_Plus);
    EXPECT_EQ(form_cursor->cursor.index, 3);
    EXPECT_EQ(text("lb_y"), "1.5 Nm");
    EXPECT_EQ(text("lb_angle"), QString::fromUtf8("9 °"));
    EXPECT_EQ(text("lb_time"), QString::number(over_time.x(3), 'g', 15) + " s");
    EXPECT_EQ(text("lb_speed"), "0.00 rpm"); // no speed series: 0
    // Time view: the cross stands at the time; angle view: at the angle.
    EXPECT_DOUBLE_EQ(form_cursor->cursor.x, over_time.x(3));
    EXPECT_DOUBLE_EQ(form.Chart1->bands().cursor_y, 1.5);
    EXPECT_TRUE(form.Chart1->bands().cursor);

    form.findChild<QPushButton *>("btnPhysUnit2")->click(); // cNm
    EXPECT_EQ(text("lb_y"), "150 cNm");

    load_stored_curve(); // an angle source, so the angle view switches
    button("btngraphangle")->click();
    EXPECT_DOUBLE_EQ(form_cursor->cursor.x, 9.0);
    EXPECT_DOUBLE_EQ(form.Chart1->bands().cursor_x, 9.0);

    // Steps stop at both ends.
    for (int i = 0; i < 30; ++i)
        form_cursor->bu->click();
    EXPECT_EQ(form_cursor->cursor.index, 19);
    for (int i = 0; i < 30; ++i)
        press_keypad(Qt::Key_Minus);
    EXPECT_EQ(form_cursor->cursor.index, 0);

    form_cursor->close();
    EXPECT_FALSE(form.show_cursor);
    EXPECT_FALSE(form.Chart1->bands().cursor);
}

TEST_F(CursorWindow, SwitchingCurvesLandsOnTheNearestEarlierPoint)
{
    record_live_curve(200);
    load_stored_curve();
    const ChartSeries &live = form.curve_chart.series(2);
    int at = 0;
    while (size_t(at) < live.count() && live.x(size_t(at)) < 0.03)
        ++at;
    ASSERT_LT(size_t(at), live.count());
    ASSERT_LT(live.x(size_t(at)), 0.0375) << "the live curve must have a point between the stored 0.025 and 0.0375";
    button("btnCursor")->click();
    for (int i = 0; i < at; ++i)
        form_cursor->bu->click();

    form_cursor->cb_stored->click();
    EXPECT_TRUE(form_cursor->cursor.stored);
    EXPECT_EQ(form_cursor->cursor.index, 1);
    EXPECT_EQ(text("lb_y"), "20 Nm");

    // Back to the live curve: the last live point not after 0.025 s.
    form_cursor->cb_stored->click();
    EXPECT_FALSE(form_cursor->cursor.stored);
    EXPECT_LE(live.x(size_t(form_cursor->cursor.index)), 0.025);
    EXPECT_GT(live.x(size_t(form_cursor->cursor.index) + 1), 0.025);

    // Wiping the stored curve while it is followed goes back to the live one.
    form_cursor->cb_stored->click();
    button("btnWipe")->click();
    EXPECT_FALSE(form_cursor->cursor.stored);
    EXPECT_TRUE(form_cursor->isVisible());

    // Switching to a stored curve that is not there ticks the box back off and keeps the point.
    const int index = form_cursor->cursor.index;
    form_cursor->cb_stored->click();
    EXPECT_FALSE(form_cursor->cb_stored->isChecked());
    EXPECT_EQ(form_cursor->cursor.index, index);

    // The reset closes the cursor on the live curve.
    form.btnresetClick();
    EXPECT_FALSE(form_cursor->isVisible());
}

TEST_F(CursorWindow, OnlyAStoredCurveOpensOnIt)
{
    button("btnCursor")->click();
    EXPECT_FALSE(form_cursor->isVisible()); // nothing to show
    load_stored_curve();
    button("btnCursor")->click();
    ASSERT_TRUE(form_cursor->isVisible());
    EXPECT_TRUE(form_cursor->cb_stored->isChecked());
    // Speed and power as the file holds them at each line: the first line
    // has none, the speed series starts with the second.
    struct Point {
        const char *torque, *speed, *power;
    };
    const Point points[] = {
        {"12.5 Nm", "0.00 rpm", "0.00 W"},
        {"20 Nm", "100.00 rpm", "250.00 W"},
        {"30 Nm", "120.00 rpm", "300.00 W"},
    };
    for (const Point &p : points) {
        SCOPED_TRACE(p.torque);
        EXPECT_EQ(text("lb_y"), p.torque);
        EXPECT_EQ(text("lb_speed"), p.speed);
        EXPECT_EQ(text("lb_power"), p.power);
        form_cursor->bu->click();
    }
    // A chart click on the followed curve moves the cursor there; on the other one nothing.
    form.Chart1ClickSeries(4, 2);
    EXPECT_EQ(form_cursor->cursor.index, 2);
    form.Chart1ClickSeries(2, 0);
    EXPECT_EQ(form_cursor->cursor.index, 2);
    // A new recording closes it.
    form.btnplayClick();
    EXPECT_FALSE(form_cursor->isVisible());
}

TEST_F(CursorWindow, WipingTheOnlyCurveUnderTheCursorClosesItAndTakesTheCross)
{
    load_stored_curve();
    button("btnCursor")->click();
    ASSERT_TRUE(form_cursor->isVisible());
    form_cursor->bu->click();
    ASSERT_TRUE(form.cursor_point());
    button("btnWipe")->click();
    EXPECT_FALSE(form_cursor->isVisible());
    EXPECT_FALSE(form.show_cursor);
    EXPECT_FALSE(form.cursor_point());
    EXPECT_FALSE(form.Chart1->bands().cursor);
}

namespace {

struct ValuesWindowWithSim : brisvane_test::StationWithSim {
    void SetUp() override { start_station(on_pty()); }
    QString value(const char *name) { return form_values->findChild<QLabel *>(name)->text(); }
};

} // namespace

TEST_F(ValuesWindowWithSim, FollowsStatusRecordsAndLaysOutByTheMask)
{
    window->settings.visible_values_values = 0x0003;
    connect_serial();

    window->findChild<QPushButton *>("btn_values")->click();
    ASSERT_TRUE(form_values->isVisible());
    EXPECT_EQ(form_values->box(0)->y(), 1);
    EXPECT_EQ(form_values->box(1)->y(), 51);
    EXPECT_FALSE(form_values->box(2)->isVisible());
    EXPECT_EQ(form_values->height(), 106);

    sim->set_value("torque", "7.25");
    sim->set_value("peak", "9.5");
    ASSERT_TRUE(wait_until([&] { return value("xLabel1").startsWith("7.25"); }, 30000ms)) << value("xLabel1").toStdString();
    EXPECT_EQ(value("xLabel1"), window->findChild<QLabel *>("xLabel1")->text());
    EXPECT_TRUE(value("xLabel2").startsWith("9.5")) << value("xLabel2").toStdString();

    window->findChild<QPushButton *>("btn_values")->click();
    EXPECT_FALSE(form_values->isVisible());
}
