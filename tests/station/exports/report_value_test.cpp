// Values handed to a report: kinds, date serials and their text inside longer texts.

#include "exports/report/report_value.h"

#include <gtest/gtest.h>

using report::Value;

// Pins how dates, times, variants and plain values turn into a report value, and how that value
// reads as text. Dates and times are held as day counts with the clock as a fraction, so noon adds
// 0.5 and 06:00 alone is 6/24 = 0.25.
TEST(ReportValue, DatesBecomeSerialDaysOfThe1900System)
{
    // The 1900 system counts a 29 February 1900 that never existed: 28 February is 59, the phantom
    // day 60, so 1 March is 61.
    EXPECT_DOUBLE_EQ(Value::date(QDate(1900, 3, 1)).number_value(), 61);
    EXPECT_DOUBLE_EQ(Value::date_time(QDateTime(QDate(2026, 3, 1), QTime(12, 0))).number_value(), 46082.5);
    EXPECT_DOUBLE_EQ(Value::time(QTime(6, 0)).number_value(), 0.25);
    EXPECT_TRUE(Value::date(QDate()).is_null());
}

TEST(ReportValue, VariantsKeepNullAndEmptyTextApart)
{
    EXPECT_TRUE(Value::from_variant(QVariant()).is_null());
    // A variant typed as QString but holding nothing counts as null, while the empty string below
    // stays text.
    EXPECT_TRUE(Value::from_variant(QVariant(QMetaType::fromType<QString>())).is_null());
    const Value empty = Value::from_variant(QString(QLatin1String("")));
    EXPECT_EQ(empty.kind(), Value::Kind::text);
    EXPECT_TRUE(empty.text_value().isEmpty());
    // Unlike from_variant, text() keeps the text kind even for a null QString.
    EXPECT_EQ(Value::text(QString()).kind(), Value::Kind::text);
    EXPECT_EQ(Value::from_variant(42).kind(), Value::Kind::number);
    EXPECT_EQ(Value::from_variant(true).kind(), Value::Kind::boolean);
    EXPECT_EQ(Value::from_variant(QDate(2026, 1, 2)).kind(), Value::Kind::date);
}

TEST(ReportValue, TextInsideLongerTexts)
{
    EXPECT_EQ(Value::number(1.5).display_text(), "1.5");
    EXPECT_EQ(Value::boolean(true).display_text(), "TRUE");
    EXPECT_EQ(Value().display_text(), "");
    EXPECT_EQ(Value::date_time(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 5))).display_text(), "2026-03-01 12:00:05");
    EXPECT_EQ(Value::date(QDate(2026, 3, 1)).display_text(), "2026-03-01");
    EXPECT_EQ(Value::time(QTime(23, 59, 59)).display_text(), "23:59:59");
}
