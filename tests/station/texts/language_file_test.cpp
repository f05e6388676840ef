/*
 * Tests reading a language file and applying it to windows and messages. Bytes are decoded by
 * their byte order mark, split into lines, and each line is cut at fixed columns into kind, form,
 * variant, control and text. Lines whose variant fits the sensor kind then change captions, item
 * texts or numbered messages through a WidgetLanguageTarget. Loading stops at the first line that
 * cannot be applied and reports its number, while changes from earlier lines remain.
 */
#include "core/texts/language_file.h"
#include "core/texts/message_texts.h"
#include "core/ui/language_widgets.h"
#include "language_test_windows.h"
#include "support/test_support.h"

#include <QRadioButton>
#include <gtest/gtest.h>

using brisvane_test::data_path;

namespace {
// A language-file line in its fixed columns.
QString lan(const char *kind, const QString &form, const char *variant, const QString &control, const QString &text)
{
    // Counted from 0, the kind is in column 0, the form in 2 to 31, the variant in 32 and 33, the
    // control in 34 to 63 and the text from 64. leftJustified() pads but does not cut, so a name
    // longer than 30 characters would shift the later fields.
    return QString::fromLatin1(kind) + ' ' + form.leftJustified(30) + QString::fromLatin1(variant).leftJustified(2) +
           control.leftJustified(30) + text;
}

// Fresh test windows and an empty message table for one test. load() and apply() build a new
// target on each call, so what a second call finds from the first lies in the windows and messages
// alone.
struct Loaded {
    LanguageTestWindows windows;
    MessageTable messages;
    LanguageLoadResult load(const QString &path, int unit_type = 0)
    {
        WidgetLanguageTarget target(windows.forms());
        return load_language_file(path, unit_type, target, messages);
    }
    // Takes the lines directly, so a test needs no file and the reported line number is the
    // position in the list plus one.
    LanguageLoadResult apply(const QStringList &lines, int unit_type = 0)
    {
        WidgetLanguageTarget target(windows.forms());
        return apply_language_lines(lines, unit_type, target, messages);
    }
    QString label(const char *name) const { return windows.find<QLabel>(name)->text(); }
};
} // namespace

TEST(LanguageFileColumns, FieldsAreCutFromFixedColumnsAndTrimmed)
{
    const LanguageFileLine line = cut_language_line(lan("L", " Form1", "X", "  lb_status ", "  Text  with blanks \t"));
    EXPECT_EQ(line.kind, QChar('L'));
    EXPECT_EQ(line.form, "Form1");
    EXPECT_EQ(line.variant, "X");
    EXPECT_EQ(line.control, "lb_status");
    EXPECT_EQ(line.text, "Text  with blanks");

    // A short line yields what it holds; a non-breaking space is text.
    const LanguageFileLine short_line = cut_language_line("M Form1");
    EXPECT_EQ(short_line.form, "Form1");
    EXPECT_TRUE(short_line.variant.isEmpty());
    EXPECT_TRUE(short_line.text.isEmpty());
    // QString::trimmed() would remove U+00A0 as well, so both characters surviving shows that the
    // blanks are removed by a narrower rule.
    EXPECT_EQ(cut_language_line(lan("S", "", "X", "1", QString(QChar(0xA0)) + "a")).text.size(), 2);

    // The text is cut to 1024 characters before its blanks are removed.
    const QString text = QString(1020, 'a') + "    bbbb";
    // 1020 letters and 4 blanks fill the 1024 characters, so the b's are cut off and the blanks
    // then become trailing. Trimming first would leave the 4 blanks at the end.
    EXPECT_EQ(cut_language_line(lan("L", "F", "X", "c", text)).text, QString(1020, 'a'));
}

TEST(LanguageFileColumns, VariantSelectsTheSensorKind)
{
    struct Case {
        const char *variant;
        int unit_type;
        bool applies;
    };
    // X applies to unit types 0 and 1, T only to 0 and F only to 1. The comparison takes the whole
    // field and its case, so x, t and XT do not apply.
    const Case cases[] = {{"X", 0, true},  {"X", 1, true},   {"T", 0, true},  {"T", 1, false}, {"F", 0, false},
                          {"F", 1, true},  {"", 0, false},   {"x", 0, false}, {"t", 0, false}, {"XT", 0, false},
                          {"T", 2, false}, {"F", -1, false}};
    for (const Case &c : cases)
        EXPECT_EQ(language_variant_applies(c.variant, c.unit_type), c.applies) << c.variant << " " << c.unit_type;
}

TEST(LanguageFileText, LinesEndWithCrLfLfOrCr)
{
    EXPECT_EQ(split_language_file_lines("a\r\nb\nc\rd"), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(split_language_file_lines("a\r\n\r\nb\r\n"), QStringList({"a", "", "b"}));
    // CR before LF counts as one line end; LF before CR is two, with an empty line between.
    EXPECT_EQ(split_language_file_lines("a\n\rb"), QStringList({"a", "", "b"}));
    EXPECT_TRUE(split_language_file_lines("").isEmpty());
}

TEST(LanguageFileText, ByteOrderMarkChoosesUtfElseWindows1252)
{
    EXPECT_EQ(decode_language_file("\xEF\xBB\xBF\xC3\xBC"), QString(QChar(0xFC)));
    // The length is given because the data holds a zero byte, at which the conversion from a plain
    // literal would stop.
    EXPECT_EQ(decode_language_file(QByteArray("\xFF\xFE\xFC\x00", 4)), QString(QChar(0xFC)));
    EXPECT_EQ(decode_language_file(QByteArray("\xFE\xFF\x20\xAC", 4)), QString(QChar(0x20AC)));
    EXPECT_EQ(decode_language_file("\xC3\xBC"), QString::fromUtf8("\xC3\x83\xC2\xBC"));
    // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this tells the
    // two apart.
    EXPECT_EQ(decode_language_file("\x80"), QString(QChar(0x20AC)));
}

TEST(LanguageFileText, ItemTextsSplitAtEverySemicolonUpTo101)
{
    EXPECT_EQ(split_language_texts("a;b;;c"), QStringList({"a", "b", "", "c"}));
    EXPECT_EQ(split_language_texts(""), QStringList({""}));
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many.append(QString::number(i));
    // The texts are the numbers 0 to 149; the first 101 are kept, so the last is 100 and the other
    // 49 are dropped.
    const QStringList texts = split_language_texts(many.join(';'));
    EXPECT_EQ(texts.size(), 101);
    EXPECT_EQ(texts.last(), "100");
}

TEST(LanguageFileLoading, FixtureChangesCaptionsItemsAndMessages)
{
    Loaded l;
    l.messages.assign_defaults();
    const LanguageLoadResult result = l.load(data_path("language/Deutsch.lan"));
    ASSERT_TRUE(result.ok()) << result.failed_line;

    // The literal is split because a hex escape takes all hex digits that follow, and the b and e
    // of the next letters are such digits.
    EXPECT_EQ(l.windows.about->windowTitle(), QString::fromUtf8("\xC3\x9C" "ber Brisvane"));
    EXPECT_EQ(l.label("lb_status"), "Zustand");
    EXPECT_EQ(l.windows.find<QPushButton>("BtnConnect")->text(), "Verbinden");
    EXPECT_EQ(l.windows.find<QGroupBox>("gb_box")->title(), "Gruppe");
    auto *tabs = l.windows.find<QTabWidget>("PageControl1");
    EXPECT_EQ(tabs->tabText(0), "Graph");
    EXPECT_EQ(tabs->tabText(1), "Ergebnisse");
    EXPECT_EQ(l.windows.find<QCheckBox>("cb_check")->text(), QString::fromUtf8("Pr\xC3\xBC" "fen"));
    EXPECT_EQ(l.windows.find<QMenu>("File1")->title(), "&Datei");
    EXPECT_EQ(l.windows.find<QAction>("Exit1")->text(), "Beenden");

    auto *group = l.windows.find<RadioGroup>("rg_connection");
    EXPECT_EQ(group->title(), "Verbindung");
    EXPECT_EQ(group->items()[0]->text(), "USB-Kabel");
    EXPECT_EQ(group->items()[1]->text(), "Netzwerk");

    // Two texts on three items: the third keeps its text, none is added.
    auto *combo = l.windows.find<QComboBox>("cb_unit");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Nm");
    EXPECT_EQ(combo->itemText(1), "lbf.in");
    EXPECT_EQ(combo->itemText(2), "kNm");
    auto *list = l.windows.find<QListWidget>("clb_values");
    EXPECT_EQ(list->item(0)->text(), "Spitze");
    EXPECT_EQ(list->item(1)->text(), "Minimum");
    EXPECT_EQ(list->item(2)->text(), "Avg");

    EXPECT_EQ(l.messages[0], "Verbindung zum Sensor verloren!");
    EXPECT_EQ(l.messages[12], "Meine IP-Adresse");
    EXPECT_EQ(l.messages[31], QString("Warte auf den Sensor ") + QChar(0x2026));
    EXPECT_EQ(l.messages[1], "Connection to Sensor not possible!");

    // Torque sensor: the T line applies, the F line does not.
    EXPECT_EQ(l.label("lb_kind"), "Drehmoment");
    // Names match without regard to case.
    EXPECT_EQ(l.label("lb_other"), "Anders");
    EXPECT_EQ(l.label("lb_long").size(), 1024);
}

TEST(LanguageFileLoading, ForceSensorTakesTheForceLinesAndKeepsEarlierTorqueTexts)
{
    Loaded l;
    ASSERT_TRUE(l.load(data_path("language/Deutsch.lan"), 1).ok());
    EXPECT_EQ(l.label("lb_kind"), "Kraft");

    // A torque-only line does not touch a force sensor's text, and nothing
    // is reset between two loadings.
    Loaded torque_then_force;
    const QStringList torque_only{lan("L", "Form1", "T", "lb_kind", "Drehmoment")};
    ASSERT_TRUE(torque_then_force.apply(torque_only, 0).ok());
    ASSERT_TRUE(torque_then_force.apply(torque_only, 1).ok());
    EXPECT_EQ(torque_then_force.label("lb_kind"), "Drehmoment");
}

TEST(LanguageFileLoading, StopsAtTheFirstLineThatCannotBeApplied)
{
    Loaded l;
    l.messages.assign_defaults();
    const LanguageLoadResult result = l.load(data_path("language/Broken.lan"));
    EXPECT_EQ(result.failed_line, 3);
    EXPECT_EQ(language_load_failure_text(result), "Language file not found! (3)");
    EXPECT_EQ(l.label("lb_status"), "Erste");
    EXPECT_EQ(l.messages[1], "Zweite");
    EXPECT_EQ(l.label("lb_other"), "Other");
}

TEST(LanguageFileLoading, MissingFileIsFailureZeroAndChangesNothing)
{
    Loaded l;
    l.messages.assign_defaults();
    const LanguageLoadResult result = l.load(data_path("language/NoSuchLanguage.lan"));
    EXPECT_EQ(result.failed_line, 0);
    EXPECT_EQ(language_load_failure_text(result), "Language file not found! (0)");
    EXPECT_EQ(l.load(QString()).failed_line, 0);
    EXPECT_EQ(l.load(data_path("language")).failed_line, 0); // a folder
    EXPECT_EQ(l.label("lb_status"), "Status");
    EXPECT_EQ(l.messages[0], "Connection to Sensor lost!");
}

TEST(LanguageFileLoading, FailuresNameTheLineCountedFromOne)
{
    struct Case {
        const char *what;
        QString line;
    };
    // Each line fails on its own. The radio group has two items and its first text is the caption,
    // so c;1;2;3 is one too many. An empty text still counts as one text, so it fails on a combo
    // that has no item to take it.
    const Case cases[] = {
        {"unknown form", lan("L", "form_nothing", "X", "lb_status", "t")},
        {"form caption of an unknown form", lan("F", "form_nothing", "X", "", "t")},
        {"control on another form", lan("L", "form_about", "X", "lb_status", "t")},
        {"empty control name", lan("B", "Form1", "X", "", "t")},
        {"radio group with more texts than items", lan("R", "Form1", "X", "rg_connection", "c;1;2;3")},
        {"combo with more texts than items", lan("C", "Form1", "X", "cb_unit", "1;2;3;4")},
        {"empty text on a combo without items", lan("C", "Form1", "X", "cb_empty", "")},
        {"items on a control without items", lan("Y", "Form1", "X", "lb_status", "a")},
    };
    for (const Case &c : cases) {
        Loaded l;
        // The line under test is third, after an empty one, so the expected 3 also shows that
        // empty lines are counted. Message 5 has to be set and message 6 left empty.
        const QStringList lines{lan("S", "", "X", "5", "before"), "", c.line, lan("S", "", "X", "6", "after")};
        EXPECT_EQ(l.apply(lines).failed_line, 3) << c.what;
        EXPECT_EQ(l.messages[5], "before") << c.what;
        EXPECT_TRUE(l.messages[6].isEmpty()) << c.what;
    }
}

TEST(LanguageFileLoading, RadioGroupLineSetsCaptionThenItemsInOrder)
{
    Loaded l;
    ASSERT_TRUE(l.apply({lan("R", "Form1", "X", "rg_connection", "Anschluss;Kabel")}).ok());
    auto *group = l.windows.find<RadioGroup>("rg_connection");
    EXPECT_EQ(group->title(), "Anschluss");
    EXPECT_EQ(group->items()[0]->text(), "Kabel");
    EXPECT_EQ(group->items()[1]->text(), "Ethernet");

    // One text too many: the items that fit are set before loading stops.
    EXPECT_EQ(l.apply({lan("R", "Form1", "X", "rg_connection", "Neu;A;B;C")}).failed_line, 1);
    EXPECT_EQ(group->title(), "Neu");
    EXPECT_EQ(group->items()[1]->text(), "B");
}

TEST(LanguageFileLoading, MessageIndexIsReadAsANumber)
{
    Loaded l;
    // 0012 is decimal 12, $1F is hexadecimal 31, and abc, which is no number, gives 0. 600 is the
    // highest index; 601 and -1 are skipped without failing the load.
    const QStringList lines{
        lan("S", "", "X", "0012", "twelve"), lan("S", "", "X", "$1F", "thirty-one"),
        lan("S", "", "X", "abc", "zero"),    lan("S", "", "X", "601", "outside"),
        lan("S", "", "X", "-1", "outside"),  lan("S", "", "X", "600", "last"),
        lan("S", "form_nothing", "X", "7", "the form of an S line is not used"),
    };
    ASSERT_TRUE(l.apply(lines).ok());
    EXPECT_EQ(l.messages[12], "twelve");
    EXPECT_EQ(l.messages[31], "thirty-one");
    EXPECT_EQ(l.messages[0], "zero");
    EXPECT_EQ(l.messages[600], "last");
    EXPECT_EQ(l.messages[7], "the form of an S line is not used");
}

TEST(LanguageFileLoading, UnknownKindsAndVariantsLeaveEverythingAsItWas)
{
    Loaded l;
    // The forms named here do not exist, yet loading succeeds: an unknown kind, or a variant that
    // does not apply, is passed over without the form being needed. The single L at the end has an
    // empty variant.
    const QStringList lines{lan("Q", "form_nothing", "X", "nothing", "t"), lan("L", "form_nothing", "Z", "x", "t"),
                            lan("L", "form_nothing", "", "x", "t"), "", "L"};
    EXPECT_TRUE(l.apply(lines).ok());
    EXPECT_EQ(l.label("lb_status"), "Status");
}
