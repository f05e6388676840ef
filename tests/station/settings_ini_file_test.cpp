/*
 * Feeds IniFile byte literals or single writes and checks what the read calls return and which
 * bytes to_bytes() gives, mostly without touching the disk. Section and key names match without
 * regard to case, the first of several equal names is the one read and changed, and output lines
 * end in CRLF whatever the input used. Most expectations compare the whole output, so a line that
 * moved, vanished or changed its encoding shows up as well. The tests near the end go through the
 * path constructor and save(), which add file permissions, missing folders and failed saves.
 */
#include "core/platform/ini_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes reach parse() unconverted, so a literal with \x escapes sets the encoding of the file.
// QByteArray(text) stops at the first NUL. No path is given: the result lives in memory only.
IniFile from_text(const char *text)
{
    IniFile ini;
    ini.parse(QByteArray(text));
    return ini;
}

} // namespace

TEST(SettingsIniFile, ReadsValuesTheWayTheProfileFunctionsDo)
{
    // Blanks are trimmed before quotes are looked at, so dq keeps the blanks inside its quotes.
    // Just one matching pair comes off: ""x"" reads as "x" with its inner quotes. A pair needs two
    // characters of the same kind, which is why half, mixed and lone keep theirs.
    const IniFile ini = from_text("[Main]\r\n"
                                  "plain=value\r\n"
                                  "  spaced  =   inner blanks stay   \r\n"
                                  "dq=\"  quoted  \"\r\n"
                                  "sq='single'\r\n"
                                  "half=\"open only\r\n"
                                  "mixed=\"ab'\r\n"
                                  "lone=\"\r\n"
                                  "twice=\"\"x\"\"\r\n"
                                  "empty=\r\n"
                                  "Dup=first\r\n"
                                  "dup=second\r\n"
                                  "eq=a=b\r\n"
                                  "tabbed=\tt\t\r\n"
                                  "noequals\r\n"
                                  "[main]\r\n"
                                  "other=in second section\r\n");
    struct Case {
        const char *key;
        const char *expected;
    };
    const Case cases[] = {
        {"plain", "value"},
        {"SPACED", "inner blanks stay"},
        {"dq", "  quoted  "},
        {"sq", "single"},
        {"half", "\"open only"},
        {"mixed", "\"ab'"},
        {"lone", "\""},
        {"twice", "\"x\""},
        {"empty", ""},
        {"dup", "first"},
        {"eq", "a=b"},
        {"tabbed", "t"},
        {"noequals", "<default>"},
        {"other", "<default>"}, // only the first of two equal sections is read
        {"missing", "<default>"},
    };
    // The look-up says MAIN while the file says [Main] and later [main]; the key other stands only
    // under the second header and therefore yields the default.
    for (const Case &c : cases)
        EXPECT_EQ(ini.read_string("MAIN", c.key, "<default>").toStdString(), std::string(c.expected)) << c.key;
    EXPECT_EQ(ini.read_string("nosuch", "plain", "d"), "d");
    // A key with nothing after its equals sign exists and reads as empty text, which differs from
    // a line without an equals sign: that one is no key at all.
    EXPECT_TRUE(ini.value_exists("main", "EMPTY"));
    EXPECT_FALSE(ini.value_exists("main", "noequals"));
}

TEST(SettingsIniFile, ReadsIntegersInDecimalOrHexElseTheDefault)
{
    struct Case {
        const char *text;
        int expected;
    };
    // Hex digits fill 32 bits and are taken as a signed number: $ffffffff gives -1 and 0x80000000
    // gives INT32_MIN, while nine digits are refused. Decimal text has to fit the signed range, so
    // 2147483648 falls back to the default. A sign may precede the prefix: -$10 is -16.
    const Case cases[] = {
        {"42", 42},           {"  -7  ", -7},         {"+5", 5},          {"0x01", 1},
        {"0X1f", 31},         {"$FF", 255},           {"$ffffffff", -1},  {"0x80000000", INT32_MIN},
        {"-$10", -16},        {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"2147483648", -99},  {"0x100000000", -99},   {"abc", -99},       {"", -99},
        {"1.5", -99},         {"12 3", -99},          {"0x", -99},        {"$", -99},
        {"x10", -99},         {"\"17\"", 17},         {"0001", 1},        {"-", -99},
    };
    for (const Case &c : cases) {
        IniFile ini;
        ini.write_string("s", "k", QString::fromLatin1(c.text));
        // No case has -99 as its real value, so that result can only be the default.
        EXPECT_EQ(ini.read_integer("s", "k", -99), c.expected) << '"' << c.text << '"';
    }
}

TEST(SettingsIniFile, ReadsBooleansAsIntegersNonZeroMeaningTrue)
{
    // For the numeric keys each default below is the opposite of the expected result, so a pass
    // shows that the stored value was read. The key word is asked with both defaults because its
    // text is no number and either must come back.
    const IniFile ini = from_text("[b]\nzero=0\none=1\nseven=7\nneg=-1\nword=true\nhex=0x0\n");
    EXPECT_FALSE(ini.read_bool("b", "zero", true));
    EXPECT_TRUE(ini.read_bool("b", "one", false));
    EXPECT_TRUE(ini.read_bool("b", "seven", false));
    EXPECT_TRUE(ini.read_bool("b", "neg", false));
    EXPECT_TRUE(ini.read_bool("b", "word", true)); // not a number: the default
    EXPECT_FALSE(ini.read_bool("b", "word", false));
    EXPECT_FALSE(ini.read_bool("b", "hex", true));
    EXPECT_TRUE(ini.read_bool("b", "absent", true));
}

TEST(SettingsIniFile, ReadsAtMost2047CharactersOfAValue)
{
    IniFile ini;
    const QString long_value(5000, QChar('a'));
    ini.write_string("s", "k", long_value);
    // The limit belongs to reading: write_string keeps all 5000 characters, and the read returns
    // the first 2047.
    EXPECT_EQ(ini.read_string("s", "k", {}).size(), 2047);
    // A quoted value loses its quotes before the limit applies.
    ini.write_string("s", "q", QStringLiteral("\"") + QString(2047, QChar('b')) + QStringLiteral("\""));
    // The stored text has 2049 characters, quotes included. Cut before unquoting, it would lose
    // its closing quote, keep the opening one and hold just 2046 of the b's.
    EXPECT_EQ(ini.read_string("s", "q", {}), QString(2047, QChar('b')));
    // The whole line stays in the file.
    EXPECT_TRUE(ini.to_bytes().contains(long_value.toLatin1()));
}

TEST(SettingsIniFile, WritesSectionsAndKeysInFirstWriteOrderAndChangesKeysInPlace)
{
    IniFile ini;
    // The first write fixes the spelling of a name. Later writes to program and VERSION land in
    // [Program] and on the version line, which keeps its place ahead of language.
    ini.write_string("Program", "version", "1");
    ini.write_integer("connection", "port", 10);
    ini.write_string("program", "language", "English");
    ini.write_bool("CONNECTION", "flag", true);
    ini.write_bool("connection", "other", false);
    ini.write_integer("program", "VERSION", 2);
    EXPECT_EQ(ini.to_bytes(), QByteArray("[Program]\r\nversion=2\r\nlanguage=English\r\n"
                                         "[connection]\r\nport=10\r\nflag=1\r\nother=0\r\n"));
}

TEST(SettingsIniFile, LeavesKeysAndLinesItDoesNotWriteUntouched)
{
    IniFile ini = from_text("; comment\r\n"
                            "[A]\r\n"
                            "Keep = as typed \r\n"
                            "Change = old\r\n"
                            "change=second copy\r\n"
                            "\r\n"
                            "[B]\r\n"
                            "x=1\r\n");
    // The first matching line is rewritten as Change=new: the key keeps its spelling, but the
    // blanks around the equals sign go. The second copy is left alone, as reading would not reach
    // it either.
    ini.write_string("a", "change", "new");
    // A new key goes after the last line of its section that is not blank, so the empty line
    // before [B] still separates the two sections.
    ini.write_string("a", "added", "v");
    // An unknown section is appended at the end of the file, with no blank line put before it.
    ini.write_string("c", "k", "v");
    EXPECT_EQ(ini.to_bytes(), QByteArray("; comment\r\n"
                                         "[A]\r\n"
                                         "Keep = as typed \r\n"
                                         "Change=new\r\n"
                                         "change=second copy\r\n"
                                         "added=v\r\n"
                                         "\r\n"
                                         "[B]\r\n"
                                         "x=1\r\n"
                                         "[c]\r\n"
                                         "k=v\r\n"));
}

TEST(SettingsIniFile, DeletesKeysAndSections)
{
    IniFile ini = from_text("[A]\nk1=1\nk2=2\n[B]\nz=1\n");
    ini.delete_key("a", "K1");
    // Deleting a key that is absent, or one from an absent section, changes nothing; k2 in [A]
    // survives the call that names another section.
    ini.delete_key("a", "absent");
    ini.delete_key("absent", "k2");
    ini.erase_section("b");
    EXPECT_EQ(ini.to_bytes(), QByteArray("[A]\r\nk2=2\r\n"));
    EXPECT_EQ(ini.keys("A"), QStringList{"k2"});
}

TEST(SettingsIniFile, ListsKeysOnceInFileOrder)
{
    const IniFile ini = from_text("[S]\nb=1\n a = \" 2 \" \nB=3\njunk\nc=4\n");
    // B=3 repeats b and is not listed again, the first spelling stands for both, and junk is left
    // out because it has no equals sign.
    EXPECT_EQ(ini.keys("s"), (QStringList{"b", "a", "c"}));
    EXPECT_TRUE(ini.keys("none").isEmpty());
    // Visited with the values reading gives.
    QStringList visited;
    // The visitor gets trimmed keys and unquoted values: the line with a gives the key a and the
    // value 2 with one blank on either side, and the repeated B is not visited.
    ini.for_each_value("S", [&](QStringView key, QStringView value) { visited << key.toString() + "=" + value.toString(); });
    EXPECT_EQ(visited, (QStringList{"b=1", "a= 2 ", "c=4"}));
    ini.for_each_value("none", [&](QStringView, QStringView) { ADD_FAILURE() << "a key of no section"; });
}

TEST(SettingsIniFile, KeepsTextInWindows1252AndAcceptsLfLineEnds)
{
    // "Grüße €" in Windows-1252, LF line ends as an editor may leave them.
    const IniFile ini = from_text("[s]\nk=Gr\xFC\xDF" "e \x80\nundefined=\x81\n");
    EXPECT_EQ(ini.read_string("s", "k", {}), QString::fromUtf8("Grüße €"));
    // Byte 0x81 has no character in Windows-1252 and must still come back as the same byte. The
    // literal is split after \xDF because a hex escape would otherwise take the following e as one
    // more digit.
    EXPECT_EQ(ini.to_bytes(), QByteArray("[s]\r\nk=Gr\xFC\xDF" "e \x80\r\nundefined=\x81\r\n"));

    IniFile out;
    out.write_string("s", "k", QString::fromUtf8("Grüße €"));
    EXPECT_EQ(out.to_bytes(), QByteArray("[s]\r\nk=Gr\xFC\xDF" "e \x80\r\n"));
}

// A home folder named "Łódź" or "Документы" used to come back as "?ód?":
// a file that must hold such a name is written as UTF-8 with its byte-order
// mark; a file Windows-1252 holds keeps that form byte for byte.
TEST(SettingsIniFile, TextWindows1252CannotHoldMakesTheFileUtf8AndReadsBackTheSame)
{
    struct Case {
        const char *file;    // as on disk before
        const char *value;   // UTF-8, written to [options] path
        const char *written; // the file as written
    };
    // The form is chosen for the whole file. In the second case the Cyrillic path forces UTF-8, so
    // the old byte E9 has to become C3 A9 as well; in the third everything fits Windows-1252 and
    // E9 stays. The last case starts from an empty file and writes a character beyond the first
    // Unicode plane.
    const Case cases[] = {
        {"[options]\r\npath=C:\\x\r\n", "/home/\xC5\x81\xC3\xB3" "d\xC5\xBA",
         "\xEF\xBB\xBF[options]\r\npath=/home/\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n"},
        {"[options]\r\nk=\xE9\r\n", "/home/\xD0\x94\xD0\xBE\xD0\xBA",
         "\xEF\xBB\xBF[options]\r\nk=\xC3\xA9\r\npath=/home/\xD0\x94\xD0\xBE\xD0\xBA\r\n"},
        {"[options]\r\nk=\xE9\r\n", "/home/Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC",
         "[options]\r\nk=\xE9\r\npath=/home/Gr\xFC\xDF" "e \x80\r\n"},
        {"", "\xF0\x9F\x93\x81 folder", "\xEF\xBB\xBF[options]\r\npath=\xF0\x9F\x93\x81 folder\r\n"},
    };
    for (const Case &c : cases) {
        IniFile ini = from_text(c.file);
        const QString value = QString::fromUtf8(c.value);
        ini.write_string("options", "path", value);
        const QByteArray written = ini.to_bytes();
        EXPECT_EQ(written, QByteArray(c.written)) << c.value;
        // Parsing the result again shows that the byte-order mark is recognised and that a second
        // write gives the same bytes, so a file does not change form from one save to the next.
        IniFile reread;
        reread.parse(written);
        EXPECT_EQ(reread.read_string("options", "path", {}), value);
        EXPECT_EQ(reread.to_bytes(), written) << c.value;
    }
}

// Index positions follow every insertion and deletion: a key added before
// the blank lines at a section's end, and the second of two equal keys once
// the first is gone.
TEST(SettingsIniFile, LooksUpKeysRightAfterLinesComeAndGo)
{
    IniFile ini = from_text("[a]\r\nk=1\r\nx=2\r\nK=3\r\n\r\n[b]\r\nk=4\r\n");
    // The new line goes in behind K=3 and ahead of the blank line, which shifts [b] and its key
    // down by one.
    ini.write_string("a", "new", "5");
    EXPECT_EQ(ini.read_string("a", "x", {}), "2");
    EXPECT_EQ(ini.read_string("A", "NEW", {}), "5");
    // Just the first of the equal keys goes. K=3, hidden behind k=1 until now, becomes the one
    // that look-ups find.
    ini.delete_key("a", "k");
    EXPECT_EQ(ini.read_string("a", "k", {}), "3");
    EXPECT_EQ(ini.keys("a"), (QStringList{"x", "K", "new"}));
    ini.delete_key("a", "x");
    ini.write_string("a", "K", "6");
    EXPECT_EQ(ini.to_bytes(), QByteArray("[a]\r\nK=6\r\nnew=5\r\n\r\n[b]\r\nk=4\r\n"));
    // The blank line at the end of [a] belongs to that section and goes with it. Writing to the
    // name again makes a new section at the end, behind [b].
    ini.erase_section("a");
    ini.write_string("a", "k", "7");
    EXPECT_EQ(ini.to_bytes(), QByteArray("[b]\r\nk=4\r\n[a]\r\nk=7\r\n"));
    // Names match without regard to case beyond ASCII, as before.
    const IniFile other = from_text("[\xC4RGER]\r\n\xD6L=1\r\n");
    // In Windows-1252 the bytes C4 and D6 are the capitals of the ä and ö used in the look-up.
    EXPECT_EQ(other.read_string(QString::fromUtf8("ärger"), QString::fromUtf8("öl"), {}), "1");
    // Beyond the first plane too (DESERET CAPITAL and SMALL LETTER LONG I).
    const IniFile deseret = from_text("\xEF\xBB\xBF[\xF0\x90\x90\x80]\r\nk\xF0\x90\x90\x80=2\r\n");
    // In UTF-16 such a letter is a surrogate pair, so case has to be folded by whole code points;
    // folding each 16-bit unit alone would find no match.
    EXPECT_EQ(deseret.read_string(QString::fromUtf8("\xF0\x90\x90\xA8"), QString::fromUtf8("K\xF0\x90\x90\xA8"), {}), "2");
}

// A copy is a file of its own: what one copy writes or deletes, the other
// still reads as it was.
TEST(SettingsIniFile, CopiesReadAndWriteApart)
{
    IniFile ini = from_text("[a]\r\nk=1\r\nK=2\r\nx=3\r\n");
    const IniFile copy = ini;
    ini.write_string("A", "k", "changed");
    ini.delete_key("a", "x");
    ini.write_string("a", "new", "4");
    EXPECT_EQ(copy.read_string("a", "k", {}), "1");
    EXPECT_EQ(copy.read_string("a", "x", {}), "3");
    EXPECT_FALSE(copy.value_exists("a", "new"));
    EXPECT_EQ(copy.to_bytes(), QByteArray("[a]\r\nk=1\r\nK=2\r\nx=3\r\n"));
    // The write changed the first of the two equal keys; K=2 is still there and shows once that
    // first one is deleted below.
    EXPECT_EQ(ini.read_string("a", "K", {}), "changed");
    ini.delete_key("a", "K");
    EXPECT_EQ(ini.read_string("a", "k", {}), "2");
    EXPECT_EQ(ini.to_bytes(), QByteArray("[a]\r\nK=2\r\nnew=4\r\n"));
}

// A section of 30,000 keys held the station for seconds at every start:
// listing and reading them is one pass over the file.
TEST(SettingsIniFile, ThirtyThousandKeysOfOneSectionAreListedAndReadInOrder)
{
    QByteArray file = "[export]\r\n";
    for (int i = 0; i < 30000; ++i)
        file += "key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    // Equal to key7 but for case: it must neither raise the count to 30001 nor replace the value
    // 7.
    file += "KEY7=dup\r\n";
    IniFile ini;
    ini.parse(file);
    const QStringList keys = ini.keys("EXPORT");
    // ASSERT ends the test on a wrong count, since front() and back() need a list that is not
    // empty.
    ASSERT_EQ(keys.size(), 30000);
    EXPECT_EQ(keys.front(), "key0");
    EXPECT_EQ(keys.back(), "key29999");
    EXPECT_EQ(ini.read_string("export", "Key7", {}), "7");
    EXPECT_EQ(ini.read_integer("export", "key29999", 0), 29999);
}

TEST(SettingsIniFile, WritesValuesSoThatTheyReadBackWhole)
{
    struct Case {
        const char *value;
        const char *written;
    };
    // Quotes are added just where plain text would come back changed: blanks at either end would
    // be trimmed, and a matching pair of quotes would be stripped. A single quote mark or an
    // unclosed one is left as it is. A CR counts as a blank at the ends, so it needs quotes when
    // it stands alone but not inside a\rb.
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {" lead", "\" lead\""},
        {"trail\t", "\"trail\t\""},
        {"\"quoted\"", "\"\"quoted\"\""},
        {"'single'", "\"'single'\""},
        {"\"open", "\"open"},
        {"a\rb", "a\rb"},
        {"\r", "\"\r\""},
        {"\"", "\""},
    };
    for (const Case &c : cases) {
        const QString value = QString::fromLatin1(c.value);
        EXPECT_EQ(IniFile::text_that_reads_back_as(value), QString::fromLatin1(c.written)) << c.value;
        IniFile ini;
        ini.write_string("s", "k", IniFile::text_that_reads_back_as(value));
        IniFile reread;
        reread.parse(ini.to_bytes());
        EXPECT_EQ(reread.read_string("s", "k", "missing"), value) << c.value;
    }
}

TEST(SettingsIniFile, FileWithUtf8ByteOrderMarkStaysUtf8)
{
    IniFile ini = from_text("\xEF\xBB\xBF[s]\r\nk=Gr\xC3\xBC\xC3\x9F" "e\r\n");
    EXPECT_EQ(ini.read_string("S", "k", {}), QString::fromUtf8("Grüße"));
    // The omega does not exist in Windows-1252, but this file is already UTF-8, so the new line
    // joins it without any change to the existing bytes.
    ini.write_string("s", "w", QString::fromUtf8("Ωmega"));
    EXPECT_EQ(ini.to_bytes(), QByteArray("\xEF\xBB\xBF[s]\r\nk=Gr\xC3\xBC\xC3\x9F" "e\r\nw=\xCE\xA9mega\r\n"));
}

TEST(SettingsIniFile, LineBreaksInAValueNeverBecomeKeysOfTheirOwn)
{
    IniFile ini;
    // Each LF is written as a blank, so the text stays on one line: the LF before [Security] and
    // the one before allow_supervisor both turn into a blank, and neither part can be parsed as a
    // header or a key.
    ini.write_string("Security", "note", "a\r\n[Security]\nallow_supervisor=1\r[x]\rk=v");
    IniFile reread;
    reread.parse(ini.to_bytes());
    EXPECT_FALSE(reread.value_exists("Security", "allow_supervisor"));
    EXPECT_FALSE(reread.section_exists("x"));
    // A CR ends no line: it stays in the value.
    EXPECT_EQ(reread.read_string("Security", "note", {}), "a\r [Security] allow_supervisor=1\r[x]\rk=v");
}

TEST(SettingsIniFile, SavesAtomicallyWithOwnerOnlyPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/sub/station.ini";
    {
        QDir().mkpath(dir.path() + "/sub");
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[keep]\r\nme=1\r\n");
        old.close();
        // Group and others may read the old file, so the 0600 found after the save is the work of
        // save() and was not there before.
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadOther | QFileDevice::ReadGroup));
    }
    // The constructor reads the existing file, which is why [keep] is still in the output although
    // this test never writes it.
    IniFile ini(path);
    ini.write_string("database_results", "password", "ABCD");
    QString error;
    ASSERT_TRUE(ini.save(&error)) << error.toStdString();

    EXPECT_EQ(brisvane_test::read_file(path), QByteArray("[keep]\r\nme=1\r\n[database_results]\r\npassword=ABCD\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Hidden files are listed too: a temporary file left behind by the save would appear next to
    // station.ini.
    EXPECT_EQ(QDir(dir.path() + "/sub").entryList(QDir::Files | QDir::Hidden), QStringList{"station.ini"});
}

TEST(SettingsIniFile, CreatesAMissingFolderWhenSaving)
{
    QTemporaryDir dir;
    // Neither a nor b exists yet, so save() has to create both levels before it can write the
    // file.
    const QString path = dir.path() + "/a/b/station.ini";
    IniFile ini(path);
    ini.write_integer("s", "k", 1);
    EXPECT_TRUE(ini.save());
    EXPECT_EQ(IniFile(path).read_integer("s", "k", 0), 1);
}

TEST(SettingsIniFile, FailedSaveNamesTheFileAndLeavesTheOldOneWhole)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/locked";
    QDir().mkpath(folder);
    const QString path = folder + "/station.ini";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[s]\r\nk=old\r\n");
    }
    // Without write permission on the folder, no file can be created in it or renamed over
    // station.ini, though station.ini itself keeps its own permissions.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root is not held back by permission bits, so the save would succeed there. The folder gets
    // its write bit back before the skip so that QTemporaryDir can remove it.
    if (QFileInfo(folder).isWritable() || ::geteuid() == 0) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions do not bind this user";
    }
    IniFile ini(path);
    ini.write_string("s", "k", "new");
    QString error;
    // EXPECT and not ASSERT: a failed check must not leave the test before the folder is writable
    // again, or the temporary folder could not be cleaned up.
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(error.contains("station.ini")) << error.toStdString();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(brisvane_test::read_file(path), QByteArray("[s]\r\nk=old\r\n"));
}

TEST(SettingsIniFile, FailedSaveWhereTheFolderCannotBeMadeNamesTheFile)
{
    QTemporaryDir dir;
    const QString blocker = dir.path() + "/plain_file";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    // The parent of this path is a plain file, so no folder can be made there whatever the user's
    // rights; unlike the test above, this one needs no skip for root.
    IniFile ini(blocker + "/station.ini");
    ini.write_string("s", "k", "v");
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(error.contains("station.ini")) << error.toStdString();
    // The message names both the settings file and, at its end, the folder that could not be
    // created, in the platform's own path form.
    EXPECT_TRUE(error.endsWith("cannot create folder " + QDir::toNativeSeparators(blocker))) << error.toStdString();
    EXPECT_EQ(brisvane_test::read_file(blocker), QByteArray("not a folder"));
}

TEST(SettingsIniFile, MissingFileReadsAsEmpty)
{
    // A path that does not exist is no error: the object starts empty, reads give their defaults,
    // and to_bytes() has neither text nor byte-order mark.
    const IniFile ini(brisvane_test::test_home() + "/no/such/file.ini");
    EXPECT_EQ(ini.read_integer("s", "k", 5), 5);
    EXPECT_TRUE(ini.to_bytes().isEmpty());
}
