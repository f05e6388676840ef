// Texts typed into the parameter and calibration edits against the
// simulated sensor: a text that reads as a number reaches the sensor, one
// that does not is refused with a message, and nothing is sent for it.
#include "core/texts/message_texts.h"
#include "app/main_window.h"

#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

struct TypedParameterTexts : brisvane_test::StationWithSim {
    void SetUp() override
    {
        make_sim(on_pty());
        // Calibration parameter 0 as the offset percentages need it.
        sim->model().calib[0].value = 20000;
        start_station();
        if (HasFatalFailure())
            return;
        window->show();
        window->settings.pin_key = "firm key";
        connect_serial();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(window->enter_password(window->generate_pin("SIM000000001"), false));
    }
    QLineEdit *edit(const char *name)
    {
        auto *e = window->findChild<QLineEdit *>(QString::fromLatin1(name));
        EXPECT_TRUE(e) << name;
        return e;
    }
    // As an operator types: replace the text, then Enter.
    void type_into(QLineEdit *e, const QString &typed)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, typed);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // The store button: the poll sends every pending upload before the
    // store command, so once that is in, whatever the edit queued is too.
    // Waits for the sensor's acknowledgement as well: a press while the
    // last store is still unanswered is settled by that answer.
    void store_and_wait(bool calibration)
    {
        const QByteArray store = calibration ? "CW" : "PW";
        const bool &request = calibration ? window->link.calib_param_save_request : window->link.param_save_request;
        const int before = sim->count_of(store);
        window->findChild<QPushButton *>(calibration ? "btncalibsave" : "btnParamSave")->click();
        ASSERT_TRUE(wait_until([&] { return sim->count_of(store) > before && !request; }, 30000ms)) << store.constData();
    }
    QList<QMessageBox *> refusals() const
    {
        QList<QMessageBox *> open;
        for (QMessageBox *box : window->findChildren<QMessageBox *>(QStringLiteral("param_text_message")))
            if (box->isVisible())
                open << box;
        return open;
    }
};

} // namespace

TEST_F(TypedParameterTexts, NumbersReachTheSensorAndTyposAreRefusedWithAMessage)
{
    struct Case {
        const char *edit;
        const char *typed;
        std::optional<int32_t> sent; // the sensor's new value; nothing: refused
    };
    // 50 Nm range: 32000 counts are 50 Nm.
    const Case cases[] = {
        {"ed_pp_00", "2.5x", std::nullopt},
        {"ed_pp_00", "2.5", 1600},
        {"ed_pp_00", "", std::nullopt},
        {"ed_pp_00", "2,5", std::nullopt},
        {"ed_pp_00", " 3 ", 1920},
        {"ed_pp_00", "1e1", 6400},
        {"ed_pp_00", "e1", std::nullopt},
        {"ed_pp_01", "abc", std::nullopt},
        {"ed_pp_01", "1.2", 12},
        {"ed_pp_01", "1.2s", std::nullopt},
        {"ed_pp_07", "Of", std::nullopt},
        {"ed_pp_07", "off", 0},
        {"ed_pp_07", "5", 3200},
        {"ed_pp_08", "45\u00B0", std::nullopt},
        {"ed_pp_08", "45", 450},
        {"ed_pp_0A", "-", std::nullopt},
        {"ed_pp_0A", "12.5", 125},
        {"ed_pp_18", "seven", std::nullopt},
        {"ed_pp_18", "7", 7},
        {"ed_pp_18", "Off", 0},
        {"ed_pp_20", "1O", std::nullopt},
        {"ed_pp_20", "$10", 16},
        {"ed_cp_03", "5x%", std::nullopt},
        {"ed_cp_03", "5%", 10485},
        {"ed_cp_03", "12 34", 12},
        {"ed_cp_03", "0x", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " \"" + c.typed + "\"");
        const bool calibration = QByteArray(c.edit).startsWith("ed_cp");
        const int number = QByteArray(c.edit).mid(6, 2).toInt(nullptr, 16);
        const QByteArray upload = (calibration ? "CS" : "PS") + QByteArray::number(number, 16).toUpper().rightJustified(4, '0');
        sensor_sim::ParamTable &sensor = calibration ? sim->model().calib : sim->model().params;
        const int32_t before = sensor[size_t(number)].value;
        const int uploads = sim->count_of(upload);
        QLineEdit *e = edit(c.edit);
        ASSERT_TRUE(e);
        const QString shown = e->text();

        type_into(e, QString::fromUtf8(c.typed));
        store_and_wait(calibration);
        if (HasFatalFailure())
            return;

        if (c.sent) {
            EXPECT_EQ(sensor[size_t(number)].value, *c.sent);
            EXPECT_EQ(sim->count_of(upload), uploads + 1);
            EXPECT_TRUE(refusals().isEmpty());
            continue;
        }
        EXPECT_EQ(sensor[size_t(number)].value, before);
        EXPECT_EQ(sim->count_of(upload), uploads) << "nothing is sent for a refused text";
        EXPECT_EQ(e->text(), shown) << "the edit shows the kept value again";
        const QList<QMessageBox *> open = refusals();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open[0]->windowModality(), Qt::NonModal);
        EXPECT_TRUE(open[0]->text().startsWith("\"" + QString::fromUtf8(c.typed) + "\" is not a number!"))
            << open[0]->text().toStdString();
        open[0]->close();
    }
}

TEST_F(TypedParameterTexts, TheMessageNamesTheParameter)
{
    QLineEdit *trigger_level = edit("ed_pp_00");
    ASSERT_TRUE(trigger_level);
    type_into(trigger_level, "2.5x");
    const QList<QMessageBox *> open = refusals();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->text(), QStringLiteral("\"2.5x\" is not a number! Trigger Level keeps its value."));
    // A second typo replaces the first message rather than piling up.
    type_into(trigger_level, "x");
    EXPECT_EQ(refusals().size(), 1);
    EXPECT_EQ(window->params[0].Value, 800);
    EXPECT_FALSE(upload_pending(window->params, 0));
}
