/*
 * Tests how the program language follows from the system locale: a locale gives a Windows language
 * number, the number gives Deutsch, Francais or English, and the name is then checked against the
 * language files present. The first two tests cover the two mappings, the third the fallback to
 * English.
 */
#include "core/texts/language_choice.h"

#include <gtest/gtest.h>

TEST(LanguageChoice, LocalesGiveTheirWindowsLanguageNumbers)
{
    struct Case {
        const char *locale;
        quint16 number;
        const char *language;
    };
    const Case cases[] = {
        {"de_DE", 0x0407, "Deutsch"},  {"de_AT", 0x0C07, "Deutsch"},  {"de_CH", 0x0807, "Deutsch"},
        {"de_LU", 0x1007, "Deutsch"},  {"de_LI", 0x1407, "Deutsch"},  {"de_BE", 0x0407, "Deutsch"},
        {"fr_FR", 0x040C, "Francais"}, {"fr_BE", 0x080C, "Francais"}, {"fr_CA", 0x0C0C, "Francais"},
        {"fr_CH", 0x100C, "Francais"}, {"fr_LU", 0x140C, "Francais"}, {"fr_MC", 0x180C, "Francais"},
        {"fr_CD", 0x240C, "Francais"}, {"fr_SN", 0x280C, "Francais"}, {"fr_CM", 0x2C0C, "Francais"},
        {"fr_CI", 0x300C, "Francais"}, {"fr_ML", 0x340C, "Francais"}, {"fr_MA", 0x380C, "Francais"},
        // Windows numbers that the choice does not list.
        {"fr_RE", 0x200C, "English"},  {"fr_HT", 0x3C0C, "English"},
        {"de-CH", 0x0807, "Deutsch"},  {"fr-CA", 0x0C0C, "Francais"},
        {"en_US", 0, "English"},       {"it_IT", 0, "English"},       {"C", 0, "English"},
    };
    for (const Case &c : cases) {
        const quint16 number = ui_language_number(QLocale(c.locale));
        EXPECT_EQ(number, c.number) << c.locale;
        // The whole number decides, not its language part: 0x200C ends in 0C like 0x040C and still
        // gives English.
        EXPECT_EQ(language_for_ui_language_number(number), c.language) << c.locale;
    }
}

TEST(LanguageChoice, EveryListedNumberChoosesItsLanguage)
{
    for (quint16 n : {3079, 1031, 5127, 4103, 2055})
        EXPECT_EQ(language_for_ui_language_number(n), "Deutsch") << n;
    // 7180 is 0x1C0C, which no locale in the table above yields, so it is covered here alone.
    for (quint16 n : {2060, 11276, 3084, 9228, 12300, 1036, 5132, 13324, 6156, 14348, 10252, 4108, 7180})
        EXPECT_EQ(language_for_ui_language_number(n), "Francais") << n;
    for (quint16 n : {0, 1033, 2057, 1040, 0x1000, 0xFFFF})
        EXPECT_EQ(language_for_ui_language_number(n), "English") << n;
}

TEST(LanguageChoice, MissingFileFallsBackToEnglishWithoutFurtherCheck)
{
    QStringList asked;
    // Builds a presence check that notes each question in `asked`; `present` is copied because the
    // argument is a temporary that ends with the calling statement.
    auto only = [&asked](const QStringList &present) {
        return [&asked, present](const QString &language) {
            asked.append(language);
            return present.contains(language);
        };
    };
    EXPECT_EQ(automatic_program_language(0x0407, only({"Deutsch"})), "Deutsch");
    EXPECT_EQ(automatic_program_language(0x0407, only({"English"})), "English");
    EXPECT_EQ(automatic_program_language(0x040C, only({})), "English");
    asked.clear();
    EXPECT_EQ(automatic_program_language(0x0409, only({})), "English");
    // English was asked for once, found missing and returned all the same, with no second
    // question.
    EXPECT_EQ(asked, QStringList({"English"}));
}
