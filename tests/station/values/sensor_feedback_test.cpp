/*
 * Feeds sensor codes and limit flags to the feedback functions and checks the sounds, error
 * dialogs and display line that come back. A ResultSounds object remembers the previous record, so
 * the tests call it record by record and the order of the calls is part of each case. The dialog
 * test first puts its own texts into the shared Messages table, and the display test passes all
 * its inputs in one struct.
 */
#include "core/texts/message_texts.h"
#include "core/values/sensor_feedback.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

using S = FeedbackSound;

TEST(SensorFeedbackSounds, ResultSoundsPlayWhenRunningEnds)
{
    struct Case {
        std::vector<int> codes;
        std::vector<std::vector<S>> expected;
    };
    // A result sound waits for the code to leave 1. In the first row the repeated 1 stays silent
    // and the 0 gives ok. In the second row 3 gives not_ok, and the 0 after it is silent because
    // the run has already ended.
    const Case cases[] = {
        {{1, 1, 0}, {{}, {}, {S::ok}}},
        {{1, 3, 0}, {{}, {S::not_ok}, {}}},
        {{0}, {{}}},
        // The upper four bits are not part of the code.
        {{1, 0x1001, 0x2000}, {{}, {}, {S::ok}}},
    };
    const SoundSettings settings{1, 1, 1, 1};
    for (const Case &c : cases) {
        // A new object for each row keeps the last code of one row from counting as the previous
        // code of the next.
        ResultSounds sounds;
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(sounds.on_record(c.codes[i], 0, settings), c.expected[i]) << "record " << i;
    }
}

TEST(SensorFeedbackSounds, LimitBeepsOnTheRisingEdgeOnly)
{
    ResultSounds sounds;
    const SoundSettings settings{0, 0, 1, 1};
    EXPECT_EQ(sounds.on_record(0, 0x1000, settings), std::vector<S>{S::below_minimum});
    EXPECT_TRUE(sounds.on_record(0, 0x1000, settings).empty());
    EXPECT_TRUE(sounds.on_record(0, 0, settings).empty());
    EXPECT_EQ(sounds.on_record(0, 0x1000, settings), std::vector<S>{S::below_minimum});
    // Bit 0x1000 was already set in the record before, so only the newly set 0x2000 makes a sound.
    EXPECT_EQ(sounds.on_record(0, 0x3000, settings), std::vector<S>{S::above_maximum});
}

TEST(SensorFeedbackSounds, SwitchedOffSoundsStaySilent)
{
    ResultSounds sounds;
    const SoundSettings off{0, 0, 0, 0};
    sounds.on_record(1, 0, off);
    EXPECT_TRUE(sounds.on_record(0, 0x3000, off).empty());
}

TEST(SensorFeedbackErrors, DialogByCodeRange)
{
    Messages.set(101, "User parameter structure fault! Loading default values!");
    Messages.set(200, "Calibration parameter error!");
    const auto low = error_dialog_for(0x0001, 3);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->text, "User parameter structure fault! Loading default values!");
    EXPECT_EQ(low->background_rgb, 0x0000FFu);
    EXPECT_EQ(low->form_type, 0);
    EXPECT_FALSE(low->show_clear);

    const auto high_level1 = error_dialog_for(0x0100, 1);
    ASSERT_TRUE(high_level1);
    EXPECT_EQ(high_level1->text, "Calibration parameter error!");
    EXPECT_EQ(high_level1->form_type, 1);
    EXPECT_FALSE(high_level1->show_clear);
    EXPECT_TRUE(error_dialog_for(0x0100, 2)->show_clear);
    EXPECT_FALSE(error_dialog_for(0, 3));
}

TEST(SensorFeedbackErrors, CodesOutsideTheErrorSlotsGetAGenericText)
{
    EXPECT_EQ(sensor_error_text(0x00C8), "error 0x00C8"); // would be grid header 300
    EXPECT_EQ(sensor_error_text(0x0164), "error 0x0164");
    EXPECT_EQ(sensor_error_text(0xFFFF), "error 0xFFFF");
}

TEST(SensorFeedbackDisplay, MessageIsFramedAndCutAt110Characters)
{
    DisplayMessageInputs in{"12.50 Nm", "13.00 Nm", 0x00FF00, "OK", "4711", "3", QString(200, 'x')};
    const QString m = build_display_message(in);
    // Of the 200 characters 110 remain, and the closing tab and end byte still follow them.
    EXPECT_EQ(m, QString("\x05S12.50 Nm\t13.00 Nm\t00FF00\tOK\t4711\t3\t") + QString(110, 'x') + "\t\x07");
    in.disp_message.clear();
    EXPECT_TRUE(build_display_message(in).endsWith("\t3\t\t\x07"));
}
