#include "core/curves/curve_export_set.h"
#include "core/curves/graph_file.h"
#include "core/texts/message_texts.h"
#include "core/ui/graph_view.h"
#include "app/main_window.h"
#include "core/peripherals/station_peripherals.h"
#include "exports/qdas/qdas_file.h"
#include "sample_frames.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace curves_test;
using brisvane_test::data_path;
using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

struct CurvesWindow : ::testing::Test {
    ManualClock clock;
    TForm1 form;
    int sequence = 0;

    void SetUp() override
    {
        form.set_curves_clock(clock);
        form.show();
        // The snug value boxes shown, so the evaluation draws its markers.
        form.settings.visible_values_main |= (1 << 18) | (1 << 19);
        form.show_value_items();
        Messages.set(5, "Cannot save file!");
        Messages.set(6, "No data to export!");
        Messages.set(39, "Up to 20 Curves can be exported!");
    }
    QPushButton *button(const char *name) { return form.findChild<QPushButton *>(name); }
    // The texts of the open boxes of one kind: "curves_message" or the
    // blue data-drop banner "form_error_data_drop".
    QStringList open_boxes(const char *name) const
    {
        QStringList texts;
        for (const QMessageBox *box : form.findChildren<QMessageBox *>(name))
            if (box->isVisible())
                texts << box->text();
        return texts;
    }
    QStringList messages() const { return open_boxes("curves_message"); }
    QStringList banners() const { return open_boxes("form_error_data_drop"); }
    // The automatic saves handed to the worker have reported back.
    bool saves_done() { return wait_until([&] { return form.station().automatic_save.pending() == 0; }, 30s); }
    // Start, then past the first 100 ms in which samples are not recorded.
    void start_recording()
    {
        form.btnplayClick();
        clock.advance(TForm1::recording_start_delay_ms);
    }
    void sample(double torque, double angle)
    {
        FrameFields f;
        f.torque = std::to_string(torque).substr(0, 10);
        f.angle = std::to_string(angle).substr(0, 11);
        f.code = '1';
        f.sequence = sequence++;
        form.graph_sample_received(frame(f));
    }
    void idle_sample() { form.graph_sample_received(idle(sequence++)); }
};

} // namespace

TEST_F(CurvesWindow, Chart1LivesOnTheGraphTab)
{
    auto *sheet = form.findChild<QWidget *>("TabSheet1");
    ASSERT_TRUE(sheet);
    auto *chart = sheet->findChild<GraphView *>("Chart1");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart, form.Chart1);
    // Start-up shows the time view.
    EXPECT_FALSE(button("btngraphtime")->isEnabled());
    EXPECT_TRUE(form.Chart1->series_visible(2));
    EXPECT_FALSE(form.Chart1->series_visible(1));
}

TEST_F(CurvesWindow, SimulatedTighteningIsSavedAutomaticallyUnderItsName)
{
    QTemporaryDir dir;
    form.settings.auto_save_graph = 1;
    form.settings.auto_save_graph_path = dir.path();
    start_recording();
    ASSERT_TRUE(form.recorder.graph_on);
    idle_sample();
    for (int i = 0; i < 50; ++i)
        sample(i < 40 ? i * 0.1 : 4 - (i - 40) * 0.1, i);
    idle_sample();
    EXPECT_TRUE(form.recorder.graph_on); // recording goes on
    EXPECT_EQ(form.snug.max_point(), 40);
    EXPECT_TRUE(button("bt_br_edit")->isEnabled());
    ASSERT_TRUE(saves_done());
    const QStringList files = QDir(dir.path()).entryList({"*.kqg"});
    ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
    EXPECT_TRUE(QRegularExpression("^_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.kqg$").match(files[0]).hasMatch())
        << files[0].toStdString();
    const GraphFileRead back = read_graph_file(dir.filePath(files[0]));
    ASSERT_EQ(back.file.samples.size(), 50u);
    EXPECT_EQ(back.file.samples[40].marker, 'P');
    EXPECT_DOUBLE_EQ(back.file.samples[49].time, 50 * 0.001);
    // The worker wrote what the save button writes, byte for byte.
    QFile written(dir.filePath(files[0]));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), build_graph_file(form.curve_chart, form.unit_type, form.live.ext.kind));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(CurvesWindow, StartRecordsFrom100MsOnAndAStopRightAfterItHolds)
{
    form.btnplayClick();
    EXPECT_TRUE(form.recorder.graph_on);
    EXPECT_FALSE(button("btnplay")->isEnabled());
    idle_sample();
    sample(1, 1); // within the first 100 ms: not recorded
    EXPECT_TRUE(form.curve_chart.series(2).empty());
    clock.advance(TForm1::recording_start_delay_ms);
    sample(2, 2);
    EXPECT_EQ(form.curve_chart.series(2).count(), 1u);

    idle_sample();
    form.btnplayClick();
    form.BtnStopClick(); // within the start's 100 ms
    clock.advance(2 * TForm1::recording_start_delay_ms);
    idle_sample();
    sample(3, 3);
    EXPECT_FALSE(form.recorder.graph_on);
    EXPECT_TRUE(button("btnplay")->isEnabled());
    EXPECT_FALSE(button("BtnStop")->isEnabled());
    EXPECT_TRUE(form.curve_chart.series(2).empty());
}

TEST_F(CurvesWindow, TenGapsShowTheBannerOnceAndStopRecording)
{
    start_recording();
    idle_sample();
    sample(1, 1);
    for (int gap = 0; gap < 10; ++gap) {
        sequence += 3;
        sample(1, 1);
    }
    EXPECT_EQ(banners(), QStringList{Messages[13]});
    EXPECT_FALSE(form.recorder.graph_on);
    EXPECT_TRUE(button("btnplay")->isEnabled());
    // The command input around the lost samples is dropped at the
    // transmitter's point of the next tick.
    form.inbuffer = "pending";
    form.station().tick();
    EXPECT_TRUE(form.inbuffer.isEmpty());
    for (int gap = 0; gap < 12; ++gap) { // further gaps before the next start: no banner
        sequence += 3;
        sample(1, 1);
    }
    form.station().tick();
    EXPECT_EQ(banners().size(), 1);
}

// A trigger that never drops (a tool left loaded, a sensor stuck above its
// trigger): the curve ends at its limit of ten minutes at the highest rate
// as at a drop (evaluated), the banner says why, nothing more is kept until
// the drop, and the next tightening records again. (The automatic save at
// the limit is the recorder's own test.)
TEST_F(CurvesWindow, ACurveWhoseTriggerNeverDropsEndsAtItsLimit)
{
    const int limit = CurveRecorder::default_curve_sample_limit;
    start_recording();
    idle_sample();
    // The samples go in as the splitter's frames decode to, without the text
    // round trip: ten minutes of frames would take long to parse.
    SampleFrame s;
    s.kind = SampleKind::measuring;
    s.time_step = 1;
    for (int i = 0; i < limit + 150; ++i) {
        s.sequence = sequence++ & 0xFFFF;
        s.torque = 1 + i * 1e-6;
        s.angle = i;
        form.recorder.handle_sample(s);
    }
    EXPECT_EQ(form.curve_chart.series(2).count(), size_t(limit));
    EXPECT_EQ(form.snug.max_point(), limit - 1) << "the curve was evaluated where it ended";
    const QStringList banner_texts = banners();
    ASSERT_EQ(banner_texts.size(), 1);
    EXPECT_TRUE(banner_texts[0].contains(QStringLiteral("ended after %1 samples").arg(limit)))
        << banner_texts[0].toStdString();
    EXPECT_TRUE(form.recorder.graph_on) << "recording goes on";

    idle_sample(); // the real drop: no second evaluation
    EXPECT_EQ(form.curve_chart.series(2).count(), size_t(limit));

    for (int i = 0; i < 20; ++i)
        sample(2, i);
    EXPECT_EQ(form.curve_chart.series(2).count(), 20u) << "the next curve is recorded";
    EXPECT_EQ(banners().size(), 1);
}

TEST_F(CurvesWindow, BadFileLeavesTheCurveAndForceFileWhileDisconnectedStaysForce)
{
    ASSERT_TRUE(form.open_graph_file_into(data_path("graph_files/v14.kqg"), SeriesSet::actual));
    EXPECT_EQ(form.curve_chart.series(2).count(), 3u);
    EXPECT_EQ(form.snug.max_point(), 2);
    EXPECT_FALSE(form.open_graph_file_into(data_path("graph_files/unknown_version.kqg"), SeriesSet::actual));
    EXPECT_EQ(form.curve_chart.series(2).count(), 3u);
    ASSERT_EQ(messages().size(), 1);

    ASSERT_TRUE(form.open_graph_file_into(data_path("graph_files/v12.kqg"), SeriesSet::actual));
    EXPECT_EQ(form.unit_type, 1);
    EXPECT_EQ(form.snug.max_point(), 0); // stale indexes of the old curve cleared
    EXPECT_FALSE(button("bt_br_edit")->isEnabled());
}

TEST_F(CurvesWindow, AReferenceCurveWithAnglesOpenedWithoutSensorCanBeShownOverAngle)
{
    const char *views[] = {"btngraphtime", "btngraphangle", "btngraphspeed", "btngraphpower"};
    for (const char *b : views)
        EXPECT_TRUE(button(b)->isHidden()) << b << ": no sensor, no curve";
    ASSERT_TRUE(form.open_graph_file_into(data_path("graph_files/v14.kqg"), SeriesSet::reference));
    for (const char *b : views)
        EXPECT_FALSE(button(b)->isHidden()) << b;
    ASSERT_TRUE(button("btngraphangle")->isEnabled());
    button("btngraphangle")->click();
    EXPECT_TRUE(form.Chart1->series_visible(3)); // the reference curve over angle
    EXPECT_FALSE(form.Chart1->series_visible(4));
}

TEST_F(CurvesWindow, UnitsAndUnitButtonsFollowTheSensorTypeOfAFileOpenedWithoutSensor)
{
    struct Case {
        const char *file;
        int unit_type;
        const char *unit, *first_button, *axis;
    };
    const Case cases[] = {
        {"graph_files/v12.kqg", unit_type_force, "N", "mN", "Force [N]"},
        {"graph_files/v14.kqg", unit_type_torque, "Nm", "mNm", "Torque [Nm]"},
        {"graph_files/v15.kqg", unit_type_force, "N", "mN", "Force [N]"},
    };
    Messages.set(44, "Torque");
    Messages.set(45, "Force");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(form.open_graph_file_into(data_path(c.file), SeriesSet::actual));
        EXPECT_EQ(form.unit_type, c.unit_type);
        EXPECT_EQ(form.unit_string, c.unit);
        EXPECT_EQ(button("btnPhysUnit1")->text(), c.first_button);
        EXPECT_EQ(form.Chart1->yAxis->label(), c.axis);
        // A unit chosen afterwards stays in the file's table.
        button("btnPhysUnit1")->click();
        EXPECT_EQ(form.unit_type, c.unit_type);
        EXPECT_EQ(form.unit_string, c.first_button);
        button("btnPhysUnit3")->click();
    }
}

TEST_F(CurvesWindow, ExportSetTakesTwentyCurvesAndRightClickDeletesThem)
{
    curve_export_set::delete_all();
    form.btnseriesMouseDown(Qt::RightButton);
    form.btnseriesMouseDown(Qt::LeftButton);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], Messages[6]);
    form.curve_chart.series(1).add(1, 1);
    form.curve_chart.series(2).add(0.001, 1);
    for (int i = 0; i < 21; ++i)
        form.btnseriesMouseDown(Qt::LeftButton);
    EXPECT_EQ(form.export_num, 20);
    EXPECT_EQ(messages().last(), Messages[39]);
    EXPECT_EQ(button("btnseries")->text(), "20");
    EXPECT_EQ(curve_export_set::count_at_start_up(), 20);
    form.btnseriesMouseDown(Qt::RightButton);
    EXPECT_EQ(button("btnseries")->text(), "0");
    EXPECT_EQ(curve_export_set::count_at_start_up(), 0);
}

TEST_F(CurvesWindow, ScanCodeThatIsNoFileNameSkipsTheAutomaticSave)
{
    QTemporaryDir dir;
    // The operator types a part number that would lead out of the folder.
    ASSERT_NE(form.ui.ed_result_partno(), nullptr);
    form.ui.ed_result_partno()->setText("../../x");
    EXPECT_EQ(form.findChild<QLabel *>("xlb_scancode")->text(), "../../x");
    form.settings.auto_save_graph = 1;
    form.settings.start_graph_with_scancode = 1;
    form.settings.auto_save_graph_path = dir.path();
    start_recording();
    idle_sample();
    sample(1, 1);
    idle_sample();
    ASSERT_TRUE(saves_done());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(messages(), QStringList{Messages[5]});
    EXPECT_TRUE(form.recorder.graph_on);
}

TEST_F(CurvesWindow, ClickBelowThePeakMovesTheSnugPointWhileEditing)
{
    start_recording();
    idle_sample();
    for (double t : {1.0, 0.5, 2.0, 3.0, 4.0, 1.0})
        sample(t, 1);
    idle_sample();
    EXPECT_EQ(form.snug.snug_point(), 1);
    form.Chart1ClickSeries(2, 2);
    EXPECT_EQ(form.snug.snug_point(), 1); // not editing yet
    form.bt_br_editClick();
    form.Chart1ClickSeries(2, 4); // the peak itself
    EXPECT_EQ(form.snug.snug_point(), 1);
    form.Chart1ClickSeries(2, 3);
    EXPECT_EQ(form.snug.snug_point(), 3);
    EXPECT_DOUBLE_EQ(form.snug_torque, 3.0);
    EXPECT_DOUBLE_EQ(form.curve_chart.series(18).y(0), 3.0);
}

TEST_F(CurvesWindow, SampleFramesFromTheSplitterReachTheChart)
{
    start_recording();
    QByteArray bytes = idle(sequence++);
    for (int i = 0; i < 5; ++i) {
        FrameFields f;
        f.torque = std::to_string(1.0 + i).substr(0, 8);
        f.sequence = sequence++;
        f.code = 'A';
        bytes += frame(f);
    }
    FrameFields e;
    e.torque = "E-OVL     ";
    e.sequence = sequence++;
    bytes += frame(e);
    const QByteArray rest = form.parse_string(bytes);
    EXPECT_TRUE(rest.isEmpty());
    ASSERT_EQ(form.curve_chart.series(2).count(), 5u);
    EXPECT_DOUBLE_EQ(form.curve_chart.series(2).x(4), 5 * 0.010);
    EXPECT_EQ(form.trqtest_errorstring, "E-OVL     ");
    EXPECT_EQ(form.status_panel(0)->text(), "E-OVL     ");
}

TEST_F(CurvesWindow, ViewsAndOverlaysFollowTheAngleSource)
{
    // No angle source: the angle view changes title and buttons only.
    form.btngraphangleClick();
    EXPECT_FALSE(button("btngraphangle")->isEnabled());
    EXPECT_TRUE(form.Chart1->series_visible(2));
    EXPECT_FALSE(form.Chart1->series_visible(1));
    form.btngraphtimeClick();

    // Without angle capability speed shows nothing; the external channel
    // shows its pair; power still sets the other toggles up.
    button("btngraphspeed")->setChecked(true);
    form.btngraphspeedClick();
    EXPECT_FALSE(form.Chart1->series_visible(5));
    button("btnGraphmerival")->setChecked(true);
    form.btnGraphmerivalClick();
    EXPECT_TRUE(form.Chart1->series_visible(14));
    EXPECT_FALSE(button("btngraphspeed")->isChecked());
    button("btngraphpower")->setChecked(true);
    form.btngraphpowerClick();
    EXPECT_FALSE(form.Chart1->series_visible(9));
    EXPECT_FALSE(button("btnGraphmerival")->isChecked());
    EXPECT_FALSE(form.Chart1->series_visible(14));

    // With an angle-measuring sensor the angle view shows the angle series.
    form.calib_params[4].Value = 1;
    form.btngraphangleClick();
    EXPECT_TRUE(form.Chart1->series_visible(1));
    EXPECT_TRUE(form.Chart1->series_visible(11)); // power still down
    EXPECT_FALSE(form.Chart1->series_visible(2));
    EXPECT_TRUE(form.Chart1->series_visible(17));
}

TEST_F(CurvesWindow, ResetAcknowledgementClearsTheActualCurve)
{
    start_recording();
    idle_sample();
    sample(1, 1);
    sample(2, 2);
    idle_sample();
    form.curve_chart.series(3).add(1, 1);
    form.curves_reset_acknowledged();
    EXPECT_TRUE(form.curve_chart.set_empty(SeriesSet::actual));
    EXPECT_EQ(form.curve_chart.series(3).count(), 1u);
    EXPECT_FALSE(button("bt_br_edit")->isEnabled());
}

TEST_F(CurvesWindow, SnugControlsSitInTheirValueBoxesAndHiddenBoxesMeanNoMarkers)
{
    ASSERT_TRUE(form.findChild<QWidget *>("gb18"));
    EXPECT_EQ(form.findChild<QWidget *>("xlb_snugtorque")->parentWidget()->objectName(), "gb18");
    EXPECT_EQ(form.findChild<QWidget *>("bt_br_edit")->parentWidget()->objectName(), "gb19");
    form.settings.visible_values_main &= ~((1 << 18) | (1 << 19));
    form.show_value_items();
    start_recording();
    idle_sample();
    sample(1, 1);
    sample(2, 2);
    idle_sample();
    EXPECT_TRUE(form.curve_chart.series(18).empty());
    EXPECT_FALSE(button("bt_br_edit")->isEnabled());
    EXPECT_FALSE(form.findChild<QLabel *>("xlb_snugtorque")->text().isEmpty());
}

TEST_F(CurvesWindow, TriggerModeTwoShadesOnlyTheNegativeWindowOnceACurveExists)
{
    form.calib_params[5] = Param_t{true, 20, 20, 0, 0, {}, {}}; // full scale 20 N·m
    form.calib_params[6] = Param_t{true, 128, 128, 0, 0, {}, {}};
    form.update_torque_range();
    form.params[2].Value = 2;
    form.params[5] = Param_t{true, 8000, 8000, 0, 0, {}, {}};  // 5 N·m
    form.params[6] = Param_t{true, 16000, 16000, 0, 0, {}, {}}; // 10 N·m
    form.repaint_chart();
    EXPECT_FALSE(form.Chart1->bands().tolerance.negative); // Series2 empty
    start_recording();
    idle_sample();
    sample(-3, 1);
    form.repaint_chart();
    const auto &w = form.Chart1->bands().tolerance;
    EXPECT_FALSE(w.positive);
    ASSERT_TRUE(w.negative);
    EXPECT_DOUBLE_EQ(w.negative->low, -10);
    EXPECT_DOUBLE_EQ(w.negative->high, -5);
}

TEST_F(CurvesWindow, RightAxisStandsOnlyBesideAnOverlay)
{
    form.repaint_chart();
    EXPECT_FALSE(form.Chart1->yAxis2->visible());
    button("btnGraphmerival")->click(); // the external channel needs no angle source
    EXPECT_TRUE(form.Chart1->yAxis2->visible());
    button("btnGraphmerival")->click();
    EXPECT_FALSE(form.Chart1->yAxis2->visible());
}

TEST_F(CurvesWindow, ExternalUnitIsOneForTheOverlayTheGraphFileAndTheResults)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.kqg");
    auto type_line = [&] {
        EXPECT_TRUE(form.save_graphics(saved));
        return brisvane_test::read_file(saved).split('\n').value(1).trimmed();
    };
    // Before any status record the external channel is a force channel in
    // the stored force unit (index 0: mN), wherever it is read.
    button("btnGraphmerival")->click();
    EXPECT_EQ(form.Chart1->yAxis2->label(), Messages[47] + " [mN]");
    EXPECT_EQ(type_line(), "TF");
    EXPECT_EQ(form.qdas_header().ext_unit_string, "mN");

    // A torque file opened while disconnected makes it a torque channel in
    // the stored torque unit (index 0: mNm) for the results as well.
    ASSERT_TRUE(form.open_graph_file_into(data_path("graph_files/v14.kqg"), SeriesSet::actual));
    EXPECT_EQ(form.Chart1->yAxis2->label(), Messages[46] + " [mNm]");
    EXPECT_EQ(type_line(), "TT");
    EXPECT_EQ(form.qdas_header().ext_unit_string, "mNm");
}

TEST_F(CurvesWindow, ACurveStartTurnsOffTheSnugButtonsAndTheBorderAndZeroesTheEncoderAngle)
{
    // The state the last tightening left behind.
    form.angle_encoder.external_angle_value = 42.5;
    form.sync_external_angle();
    form.Chart1->set_border_visible(true);
    button("bt_br_edit")->setEnabled(true);
    std::vector<SampleRecord> passed;
    QObject::connect(&form.recorder, &CurveRecorder::sample_passed_on,
                     [&](const SampleRecord &r) { passed.push_back(r); });

    start_recording();
    idle_sample();
    EXPECT_DOUBLE_EQ(form.external_angle_value, 42.5) << "an idle sample keeps the shown angle";
    sample(1.0, 0);
    EXPECT_FALSE(button("bt_br_edit")->isEnabled());
    EXPECT_FALSE(form.Chart1->border_visible());
    EXPECT_DOUBLE_EQ(form.external_angle_value, 0.0);
    EXPECT_DOUBLE_EQ(form.recorder.external_angle_value, 0.0);

    // A drawn sample with flag 0x40 shows the border again.
    FrameFields f;
    f.torque = "2.0";
    f.code = '1';
    f.flags = 0x40;
    f.sequence = sequence++;
    form.graph_sample_received(frame(f));
    EXPECT_TRUE(form.Chart1->border_visible());
    ASSERT_EQ(passed.size(), 3u) << "every sample goes on to a registered program";
    EXPECT_DOUBLE_EQ(passed[2].trq1, 2.0);
    EXPECT_EQ(passed[2].inword, 0x40);
}
