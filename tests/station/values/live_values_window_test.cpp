/*
 * Builds status records by hand and passes them straight to the main window's parser, then checks
 * what they changed: labels, the error dialog, the queued display message and the result sound. No
 * sensor or link takes part, so most checks directly follow the parse call. Parameter requests
 * take another way in, through the exchange target, and are judged by the stored value. Every test
 * gets a fresh main window from the fixture, which publishes it as Form1 before the other station
 * windows are created and closes it before they are destroyed.
 */
#include "app/main_window.h"
#include "core/ui/sound_player.h"
#include "app/station_exchange_target.h"
#include "parameters/ui/form_error.h"
#include "app/station_windows.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QtEndian>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The actual value goes into two neighbouring fields, so both always read the same. The result
// defaults to "0000"; the sound tests pass "0001" first to produce a change of result.
QByteArray status_frame(const char *actual, const char *error_code, const char *result = "0000")
{
    QByteArray f(88, ' ');
    f[0] = 0x02;
    f[1] = 'R';
    f[2] = 'R';
    // Positions count from 1: put(63, 4, "0001") fills f[62] to f[65]. Shorter text is padded with
    // blanks on the left; of longer text only the first width characters are copied.
    auto put = [&](int first, int width, const QByteArray &text) {
        const QByteArray t = text.rightJustified(width, ' ');
        for (int i = 0; i < width; ++i)
            f[first - 1 + i] = t[i];
    };
    put(4, 10, actual);
    put(14, 10, actual);
    put(63, 4, error_code);
    put(67, 4, result);
    put(81, 4, "0190");
    // These indices count from 0, unlike the positions given to put; f[84] keeps its blank.
    f[85] = '0';
    f[86] = '0';
    f[87] = 0x03;
    return f;
}

// A 20 ms mono 8 kHz 16-bit wav of silence.
QString write_short_wav(const QString &path)
{
    const quint32 samples = 160;
    QByteArray wav;
    // The by-value parameter is converted in place, so its bytes are little-endian on any host, as
    // RIFF requires, and append copies them before it goes out of scope.
    auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
    auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
    wav.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 36 bytes of remaining headers plus 160 * 2
    // bytes of data give 356.
    u32(36 + samples * 2);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    wav.append("data");
    u32(samples * 2);
    wav.append(QByteArray(int(samples * 2), '\0'));
    QFile f(path);
    // A failed open or short write gives an empty path, which the caller must check.
    if (!f.open(QIODevice::WriteOnly) || f.write(wav) != wav.size())
        return {};
    return path;
}

class LiveValuesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        owned = std::make_unique<TForm1>();
        window = owned.get();
        // Set before create_station_windows(), and cleared in TearDown only after those windows
        // are destroyed.
        Form1 = window;
        create_station_windows();
        window->show();
        brisvane_test::wait_until([&] { return window->init_done; }, std::chrono::milliseconds(30000));
        window->calib_params[5].implemented = true;
        window->calib_params[5].Value = 20;
        window->calib_params[6].implemented = true;
        window->calib_params[6].Value = 128;
    }
    void TearDown() override
    {
        // A test that has already destroyed the window itself leaves nothing to close here.
        if (!owned)
            return;
        window->close();
        destroy_station_windows();
        Form1 = nullptr;
    }
    QString label(const char *name)
    {
        const auto *l = window->findChild<QLabel *>(name);
        // A missing label yields a text naming it, so the comparison fails readably instead of
        // dereferencing null.
        return l ? l->text() : QStringLiteral("<no label %1>").arg(name);
    }
    std::unique_ptr<TForm1> owned;
    TForm1 *window = nullptr;
};

} // namespace

TEST_F(LiveValuesWindow, StatusRecordWritesLabelsInTheSelectedUnit)
{
    window->parse_results_cmd(status_frame("12.5", "0000"));
    EXPECT_EQ(label("xLabel1"), "12.500 Nm");
    window->findChild<QPushButton *>("btnPhysUnit1")->click();
    EXPECT_EQ(window->settings.unit_selected, 1);
    // The same record is parsed again after the unit changed: 12.5 now reads 12500 mNm, without
    // decimals.
    window->parse_results_cmd(status_frame("12.5", "0000"));
    EXPECT_EQ(label("xLabel1"), "12500 mNm");
    window->SelectUnit(3);
}

TEST_F(LiveValuesWindow, LowErrorOpensTheDialogWithoutStoppingInputAndOkRequestsClear)
{
    // Cleared first, so that finding it true at the end shows that OK set it.
    window->link.error_clear_request = false;
    window->parse_results_cmd(status_frame("1", "0001"));
    ASSERT_TRUE(form_error->isVisible());
    EXPECT_EQ(form_error->form_type, 0);
    // Records keep being decoded while the dialog is open.
    window->parse_results_cmd(status_frame("2.5", "0001"));
    EXPECT_EQ(label("xLabel1"), "2.500 Nm");
    form_error->btnok->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_error->isVisible());
    EXPECT_TRUE(window->link.error_clear_request);
    window->link.error_clear_request = false;
}

TEST_F(LiveValuesWindow, DisplayMessageGoesOutOnlyOnLan)
{
    window->settings.connect_type = ConnectType::usb;
    window->link.transmitter.disp_command.clear();
    window->parse_results_cmd(status_frame("1", "0000"));
    EXPECT_TRUE(window->link.transmitter.disp_command.isEmpty());
    window->settings.connect_type = ConnectType::lan;
    window->parse_results_cmd(status_frame("1", "0000"));
    // S is not a hex digit, so the escape ends at 05 and the message starts with byte 0x05
    // followed by S.
    EXPECT_TRUE(window->link.transmitter.disp_command.startsWith("\x05S1.000 Nm\t"));
    EXPECT_TRUE(window->link.transmitter.disp_command.endsWith("\t\x07"));
    window->settings.connect_type = ConnectType::usb;
}

TEST_F(LiveValuesWindow, ParameterRequestsFromOtherProgramsObeyLimitsAndAccess)
{
    StationExchangeTarget target(*window);
    Param_t &p = window->params[3];
    p.implemented = true;
    p.min = 0;
    p.max = 2000;
    p.Value = 10;
    target.request_parameter(3, 1500);
    EXPECT_EQ(p.Value, 1500);
    // One above the maximum is refused, not clamped: the value stays 1500 instead of becoming
    // 2000.
    target.request_parameter(3, 2001);
    EXPECT_EQ(p.Value, 1500);
    window->settings.enable_param_password = 1;
    window->supervisor = 0;
    target.request_parameter(3, 100);
    EXPECT_EQ(p.Value, 1500);
    window->supervisor = 1;
    target.request_parameter(3, 100);
    EXPECT_EQ(p.Value, 100);
    window->settings.enable_param_password = 0;
    // The password is off again here, so only the missing implementation can refuse the 5, which
    // lies within the limits.
    p.implemented = false;
    target.request_parameter(3, 5);
    EXPECT_EQ(p.Value, 100);
}

// The player belongs to the window: it goes with the window, long before the
// application, which a player of static storage outlived, crashing the close
// of this very program once a sound had played.
TEST_F(LiveValuesWindow, ResultSoundPlaysThroughThePlayerTheWindowOwns)
{
    const QString wav = write_short_wav(brisvane_test::test_home() + "/ok.wav");
    ASSERT_FALSE(wav.isEmpty());
    window->settings.play_ok_sound = 1;
    window->settings.play_ok_file = wav;
    // The sound comes with the change from result "0001" to "0000", so two records are needed.
    window->parse_results_cmd(status_frame("1", "0000", "0001"));
    window->parse_results_cmd(status_frame("1", "0000", "0000"));
    QPointer<SoundPlayer> player = window->findChild<SoundPlayer *>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->last_played(), wav);
    QCoreApplication::processEvents();

    window->close();
    destroy_station_windows();
    Form1 = nullptr;
    // Destroying the window deletes its child player, which turns the QPointer null. With owned
    // empty, TearDown returns early and does not repeat these steps.
    owned.reset();
    EXPECT_TRUE(player.isNull());
}

// The result sounds' default files are not installed: a result plays
// nothing, and the status bar says which file is missing, once.
TEST_F(LiveValuesWindow, AMissingSoundFileIsToldOnce)
{
    const QString missing = brisvane_test::test_home() + "/not-installed/okay.wav";
    window->settings.play_ok_sound = 1;
    window->settings.play_ok_file = missing;
    auto *player = window->findChild<SoundPlayer *>();
    ASSERT_TRUE(player);
    // Connected before the first record, so no report is missed.
    QSignalSpy told(player, &SoundPlayer::file_missing);
    // Two complete results name the same missing file; the second must add no report, so the count
    // is 1, not 2.
    for (int i = 0; i < 2; ++i) {
        window->parse_results_cmd(status_frame("1", "0000", "0001"));
        window->parse_results_cmd(status_frame("1", "0000", "0000"));
    }
    EXPECT_EQ(told.count(), 1);
    EXPECT_TRUE(player->last_played().isEmpty());
    EXPECT_TRUE(brisvane_test::wait_until(
        [&] { return window->status_panel(0)->text() == "Sound file not found: " + missing; },
        std::chrono::milliseconds(30000)))
        << window->status_panel(0)->text().toStdString();
}

