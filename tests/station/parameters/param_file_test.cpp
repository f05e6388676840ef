// Parameter files: the format byte for byte, and what loading one takes.
#include "parameters/param_file.h"
#include "parameters/param_load.h"
#include "parameters/param_types.h"

#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Fills an implemented entry with value and original equal, so nothing is pending until a load
// changes it. Limits default to 0 and 65535.
void set(ParamTable &t, int n, int32_t v, int32_t lo = 0, int32_t hi = 65535)
{
    // The initialiser follows the member order of Param_t, where the upper limit comes before the
    // lower one, unlike this function's arguments.
    t[size_t(n)] = Param_t{true, v, v, hi, lo, {}, {}};
}

// Sets text and original text together, so the entry does not count as a pending upload.
void set_text(ParamTable &t, int n, const QString &text)
{
    t[size_t(n)].implemented = true;
    t[size_t(n)].text = t[size_t(n)].original_text = text;
}

// The connected sensor as the station knows it. Calibration entries 0x05 and 0x06 (50 and 128) are
// the range a file is compared with. Parameter 0x03 has limits that allow negative values, and the
// text at 0xF0 is padded to 16 characters as a sensor gives it.
struct Tables {
    ParamTable params{};
    ParamTable calib{};
    Tables()
    {
        set(params, 0x00, 800);
        set(params, 0x03, -5, -100, 100);
        set(params, 0x2C, 10001);
        set(calib, 0x05, 50);
        set(calib, 0x06, 128);
        set_text(calib, 0xF0, "SIM-TT 50Nm     ");
    }
};

// This content together with the values in Tables is what params/golden.kqp holds byte for byte. A
// change to either needs a new golden file.
ParamFileContent golden_content(const Tables &t)
{
    ParamFileContent c;
    c.part_no = "P-100";
    c.part_name = "Bracket left";
    c.part_batch = "B7";
    c.part_comment = "first run";
    c.snr = "SIM000000001";
    fill_param_sections(c, t.params, t.calib);
    return c;
}

// Answers of a load as a script.
struct ScriptedLoad final : ParamLoadTarget {
    // Every answer is yes unless a test says otherwise.
    bool sensor_type_answer = true;
    bool overwrite_answer = true;
    bool other_sensor_answer = true;
    // Records the questions in the order they were asked, so a test can check that none was added,
    // left out or swapped.
    QStringList asked;

    bool ask_other_sensor_type() override
    {
        asked << "type";
        return sensor_type_answer;
    }
    bool confirm_calibration_overwrite() override
    {
        asked << "overwrite";
        return overwrite_answer;
    }
    bool confirm_other_sensor(const QString &serial) override
    {
        // The serial is kept as part of the entry, which shows whose serial the question names.
        asked << "other sensor " + serial;
        return other_sensor_answer;
    }
};

// Hands the load's values to a scripted poll that queues the first pending
// entry at once, as the link's poll does after each answer; the commands
// it queued, in order.
QStringList upload(const ParamLoadReport &report, Tables &sensor)
{
    ParamUpload run;
    // start() already sets the first value that needs sending, so the first round below can find
    // it pending.
    run.start(report.values, sensor.params, sensor.calib);
    QStringList sent;
    // The limit turns an upload that cannot finish into a failed test instead of an endless loop.
    for (int polls = 0; polls < 1000; ++polls) {
        bool queued = false;
        // Scans by ascending number, the parameter table before the calibration table at each
        // number, and queues at most one entry per round.
        for (int i = 0; i <= last_text_param && !queued; ++i)
            for (auto [table, letter] : {std::pair{&sensor.params, "PS"}, std::pair{&sensor.calib, "CS"}}) {
                Param_t &e = (*table)[size_t(i)];
                if (upload_pending(*table, i)) {
                    // Two lower-case hex digits: number 11 of the parameters gives "PS0b".
                    sent << QStringLiteral("%1%2").arg(letter).arg(i, 2, 16, QChar('0'));
                    // Making the originals equal to the new values marks the entry as queued. This
                    // is what step() waits for before it sets the next value.
                    e.original_value = e.Value;
                    e.original_text = e.text;
                    queued = true;
                    break;
                }
            }
        // Called after each round, even one that queued nothing, so a load whose values are all in
        // place already completes with an empty list.
        if (run.step(sensor.params, sensor.calib) == ParamUpload::Step::Completed)
            return sent;
    }
    ADD_FAILURE() << "the upload never completed";
    return sent;
}

} // namespace

TEST(ParamFile, SavedFileMatchesTheGoldenFile)
{
    Tables t;
    const QString path = brisvane_test::test_home() + "/saved.kqp";
    ASSERT_TRUE(write_param_file(path, golden_content(t)));
    EXPECT_EQ(brisvane_test::read_file(path), brisvane_test::read_file(brisvane_test::data_path("params/golden.kqp")));
}

TEST(ParamFile, SavingReplacesAnOldFileOnlyOnceTheNewOneIsWhole)
{
    Tables t;
    const QString folder = brisvane_test::test_home() + "/locked";
    QDir().mkpath(folder);
    const QString path = folder + "/old.kqp";
    ASSERT_TRUE(write_param_file(path, golden_content(t)));
    // The folder no longer takes new files: the temporary file cannot be
    // made, and the old file stays as it was.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Left empty on purpose: had it replaced the old file, the comparison with the golden file at
    // the end would fail.
    ParamFileContent other;
    QString error;
    const bool written = write_param_file(path, other, &error);
    // The rights are given back before anything is checked, so a failing expectation cannot leave
    // a locked folder behind.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An administrator can write despite the permissions. The failure cannot be provoked then, so
    // the test is skipped.
    if (written)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(brisvane_test::read_file(path), brisvane_test::read_file(brisvane_test::data_path("params/golden.kqp")));
}

TEST(ParamFile, ReadingFindsKeysInAnyCaseAndKeepsTextsAsWritten)
{
    // Section names and keys come in mixed case and with blanks around them. P_0xFF is outside the
    // tables, P_0xC and P_0x0D0 do not have two digits, and in the note line the key name stands
    // only in the value, so none of these four may be read.
    const ParamFileContent c = parse_param_file("[partdata]\r\npartno=7\r\n[DEVICE]\r\nsnr=ABC\r\n[param]\r\np_0x0a=12\r\n"
                                                " P_0X0B = 5 \r\nP_0x0A=second\r\nP_0xFF=1\r\nP_0xC=2\r\nP_0x0D0=3\r\n"
                                                "note=P_0x0E\r\n[Calib_Param]\r\nP_0xF1=SN 1\r\n");
    EXPECT_EQ(c.part_no, QString("7"));
    // A missing key stays unset, which is different from a key that is present but empty.
    EXPECT_FALSE(c.part_name.has_value());
    EXPECT_EQ(c.snr, "ABC");
    // The first of two equal keys counts; only keys the tables can hold are read.
    EXPECT_EQ(c.params, (std::map<int, QString>{{0x0A, "12"}, {0x0B, "5"}}));
    EXPECT_EQ(c.calib, (std::map<int, QString>{{0xF1, "SN 1"}}));
    // A file that is not there gives no content at all, not an empty one.
    EXPECT_FALSE(read_param_file(brisvane_test::test_home() + "/missing.kqp").has_value());
}

namespace {

// Saving writes all four part-data keys, so one the file lacked reads back empty.
ParamFileContent as_saved(ParamFileContent c)
{
    // Goes through pointers to the members of the copy `c`, so the caller's content stays
    // unchanged.
    for (std::optional<QString> *part : {&c.part_no, &c.part_name, &c.part_batch, &c.part_comment})
        *part = part->value_or(QString());
    return c;
}

// Text for failure messages only. Numbers are decimal here, so P_0x0A appears as P10, and the
// brackets make leading and trailing blanks visible.
std::string describe(const ParamFileContent &c)
{
    QString text = "no=" + c.part_no.value_or("<none>") + " name=" + c.part_name.value_or("<none>") +
                   " batch=" + c.part_batch.value_or("<none>") + " comment=" + c.part_comment.value_or("<none>") +
                   " snr=" + c.snr;
    for (const auto &[n, v] : c.params)
        text += QStringLiteral(" P%1=[%2]").arg(n).arg(v);
    for (const auto &[n, v] : c.calib)
        text += QStringLiteral(" C%1=[%2]").arg(n).arg(v);
    return text.toStdString();
}

} // namespace

// Read, saved and read again, a file used to lose UTF-8 part data ("??"),
// enclosing quotes and blanks, and CRs (blanks). The file as the station
// writes it stays byte for byte where it needs none of that.
TEST(ParamFile, ReadSavedAndReadAgainGivesTheSameContent)
{
    struct Case {
        const char *file;
        const char *saved_starts; // what the saved file starts with
        const char *saved_holds;  // a line of the saved file
    };
    // Only the file that begins with a byte order mark and holds non-ASCII text is saved with one.
    // In the sensor's values trailing blanks are padding and go, while leading ones stay and need
    // quotes: "  TT50     " is saved as "  TT50". A literal is split before the "d" because a hex
    // escape would otherwise take that letter as another digit.
    const Case cases[] = {
        {"\xEF\xBB\xBF[PartData]\r\nPartNo=\xC5\x81\xC3\xB3" "d\xC5\xBA-7\r\n[Device]\r\nSNR=\xD0\x94-1\r\n",
         "\xEF\xBB\xBF[PartData]\r\n", "PartNo=\xC5\x81\xC3\xB3" "d\xC5\xBA-7\r\n"},
        {"[PartData]\r\nPartNo=\"\"quoted\"\"\r\nPartName=\"  blanks  \"\r\n", "[PartData]\r\n",
         "PartName=\"  blanks  \"\r\n"},
        {"[PartData]\r\nPartNo='\"mixed\"'\r\nPartComment=a\rb\r\n", "[PartData]\r\n", "PartComment=a\rb\r\n"},
        {"[Calib_Param]\r\nP_0xF0=\"  TT50     \"\r\nP_0xF1=SN 1      \r\n", "[PartData]\r\n",
         "P_0xF0=\"  TT50\"\r\n"},
        {"[Calib_Param]\r\nP_0xF1=SN 1      \r\nP_0x05=\"'7'\"\r\n", "[PartData]\r\n", "P_0xF1=SN 1\r\n"},
        {"[Device]\r\nSNR=\"SIM1   \"\r\n[Param]\r\nP_0x00=\"'800'  \"\r\n", "[PartData]\r\n",
         "SNR=SIM1\r\n[Param]\r\nP_0x00=\"'800'\"\r\n"},
    };
    for (const Case &c : cases) {
        const ParamFileContent read = parse_param_file(QByteArray(c.file));
        const QByteArray saved = param_file_bytes(read);
        EXPECT_TRUE(saved.startsWith(c.saved_starts)) << saved.toStdString();
        EXPECT_TRUE(saved.contains(c.saved_holds)) << saved.toStdString();
        const ParamFileContent again = parse_param_file(saved);
        // Compared with as_saved(read) because saving writes the part keys the file did not have,
        // and they come back empty instead of unset.
        EXPECT_EQ(again, as_saved(read)) << describe(again) << "\n" << describe(read);
    }
    // The part data survive as the operator typed them, and the sensor's
    // padded texts are filed as it gives them.
    Tables t;
    // Blanks at both ends, inner quotes, letters outside ASCII and a carriage return at once. Part
    // data must keep all of them, whereas the text at 0xF0 comes back without its padding.
    ParamFileContent typed = golden_content(t);
    typed.part_name = QString::fromUtf8("  Łódź \"left\"  ");
    typed.part_comment = "first\rrun";
    const ParamFileContent back = parse_param_file(param_file_bytes(typed));
    EXPECT_EQ(back.part_name, typed.part_name);
    EXPECT_EQ(back.part_comment, typed.part_comment);
    EXPECT_EQ(back.calib.at(0xF0), "SIM-TT 50Nm");
}

// Every input of the parameter-file fuzz corpus and its findings keeps the
// round trip (the fuzz target checks the same on every run).
TEST(ParamFile, EveryFuzzCorpusFileReadsBackTheSameOnceSaved)
{
    int files = 0;
    for (const char *folder : {"corpus/param_file", "findings/param_file"}) {
        const QDir dir(QStringLiteral(BRISVANE_TEST_DATA_DIR "/../../fuzz/") + folder);
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files)) {
            // The first byte chooses the fuzz target's answers; the rest is the file.
            const QByteArray file = brisvane_test::read_file(info.filePath()).mid(1);
            const ParamFileContent read = parse_param_file(file);
            // Compares two readings and not the bytes, since a corpus file may be written in a way
            // that saving tidies up.
            const ParamFileContent again = parse_param_file(param_file_bytes(read));
            EXPECT_EQ(again, as_saved(read)) << info.fileName().toStdString() << "\n"
                                              << describe(again) << "\n" << describe(read);
            ++files;
        }
    }
    // A wrong or missing folder lists no files and the loop would pass without checking anything,
    // so a minimum count is required.
    EXPECT_GT(files, 8);
}

TEST(ParamLoad, ValuesGoOutInAscendingOrderAndASecondLoadSendsNothing)
{
    Tables sensor;
    set(sensor.params, 0x01, 0, 0, 100);
    set(sensor.params, 0x0B, 0, 0, 100);
    // The sensor's serial is padded to 16 characters, the one in the file is not, and the two
    // still have to count as the same sensor.
    set_text(sensor.calib, 0xF1, "SIM000000001    ");
    const ParamFileContent file =
        parse_param_file("[Device]\r\nSNR=SIM000000001\r\n[Param]\r\nP_0x0B=7\r\nP_0x01=3\r\n[Calib_Param]\r\n"
                         "P_0x05=50\r\nP_0x06=128\r\nP_0xF0=NEW NAME\r\n");
    ScriptedLoad target;
    // The range and the serial both match, so the only question left is whether to overwrite the
    // calibration.
    const ParamLoadPlan plan = plan_param_load(file, sensor.calib, "SIM000000001", true, true, target);
    EXPECT_EQ(target.asked, QStringList({"overwrite"}));
    // The file names 0x0B before 0x01, yet 0x01 goes out first. Calibration 0x05 and 0x06 already
    // hold 50 and 128, so no command is sent for them.
    EXPECT_EQ(upload(load_param_values(file, plan, sensor.params, sensor.calib), sensor),
              QStringList({"PS01", "PS0b", "CSf0"}));
    // The 8 characters of the new name are filled up with blanks to the 16 a sensor text has.
    EXPECT_EQ(sensor.calib[0xF0].text, "NEW NAME        ");

    // The first upload left the tables with the file's values, the padded name included, so
    // nothing differs any more.
    const QStringList again = upload(load_param_values(file, plan, sensor.params, sensor.calib), sensor);
    EXPECT_TRUE(again.isEmpty()) << again.join(' ').toStdString();
}

TEST(ParamLoad, QuestionsDecideWhatIsLoaded)
{
    struct Case {
        const char *name;
        const char *file_calib;   // range keys of the file
        const char *serial_label; // the connected sensor's serial
        // The first two are arguments of plan_param_load, the other three are the scripted
        // answers. An answer has an effect only if its question is asked.
        bool read_calib, ask_update, type_answer, overwrite_answer, other_answer;
        QStringList asked;
        bool params, calib, calib_texts;
    };
    // The sensor's range is 50 and 128 in each case, and the file's serial is SN1 with padding.
    // Refusing another sensor type stops everything, while refusing to overwrite stops only the
    // calibration. With `ask_update` off nothing is asked, but texts of a sensor with another
    // serial are still kept out.
    const Case cases[] = {
        {"same sensor, parameters only", "P_0x05=50\r\nP_0x06=128", "SN1", false, true, true, true, true, {}, true,
         false, false},
        {"other range, No", "P_0x05=10\r\nP_0x06=128", "SN1", true, true, false, true, true, {"type"}, false, false,
         false},
        {"file without range keys asks", "", "SN1", false, true, true, true, true, {"type"}, true, false, false},
        {"calibration refused", "P_0x05=50\r\nP_0x06=128", "SN1", true, true, true, false, true, {"overwrite"}, true,
         false, false},
        {"other sensor, Yes: numbers but no texts", "P_0x05=50\r\nP_0x06=128", "SN2", true, true, true, true, true,
         {"overwrite", "other sensor SN1"}, true, true, false},
        {"other sensor, No", "P_0x05=50\r\nP_0x06=128", "SN2", true, true, true, true, false,
         {"overwrite", "other sensor SN1"}, true, false, false},
        {"update launcher asks nothing, keeps other texts out", "P_0x05=10", "SN2", true, false, false, false, false,
         {}, true, true, false},
    };
    for (const Case &c : cases) {
        Tables sensor;
        // The [Calib_Param] section is always there; an empty `file_calib` leaves it without range
        // keys.
        const ParamFileContent file =
            parse_param_file(QByteArray("[Device]\r\nSNR=SN1   \r\n[Calib_Param]\r\n") + c.file_calib + "\r\n");
        ScriptedLoad target;
        target.sensor_type_answer = c.type_answer;
        target.overwrite_answer = c.overwrite_answer;
        target.other_sensor_answer = c.other_answer;
        const ParamLoadPlan plan = plan_param_load(file, sensor.calib, c.serial_label, c.read_calib, c.ask_update, target);
        EXPECT_EQ(target.asked, c.asked) << c.name;
        EXPECT_EQ(plan.load_params, c.params) << c.name;
        EXPECT_EQ(plan.load_calib, c.calib) << c.name;
        EXPECT_EQ(plan.load_calib_texts, c.calib_texts) << c.name;
    }
}

TEST(ParamLoad, ValuesThatCannotBeTakenAreListedNotZeroed)
{
    Tables sensor;
    set(sensor.params, 0x07, 100, 0, 4000);
    // 5000 is above the limit of 4000, "abc" is not a number and 0x50 is not implemented in these
    // tables. Only -7 is within its limits, -100 to 100.
    const ParamFileContent file =
        parse_param_file("[Param]\r\nP_0x07=5000\r\nP_0x00=abc\r\nP_0x50=3\r\nP_0x03=-7\r\n");
    // The plan is filled in by hand, so no question plays a part and only the parameter table is
    // loaded.
    ParamLoadPlan plan;
    plan.load_params = true;
    const ParamLoadReport report = load_param_values(file, plan, sensor.params, sensor.calib);
    upload(report, sensor);
    EXPECT_EQ(sensor.params[0x07].Value, 100);
    EXPECT_EQ(sensor.params[0x00].Value, 800);
    EXPECT_EQ(sensor.params[0x03].Value, -7);
    // Stops here if the count is wrong, as the lines below index the list. The entries come in
    // ascending number, although the file names 0x07 first.
    ASSERT_EQ(report.skipped.size(), 3) << report.skipped.join('\n').toStdString();
    EXPECT_TRUE(report.skipped[0].startsWith("Param P_0x00 = abc"));
    EXPECT_TRUE(report.skipped[1].startsWith("Param P_0x07 = 5000"));
    EXPECT_TRUE(report.skipped[2].startsWith("Param P_0x50 = 3"));
}

TEST(ParamLoad, EachValueIsSetOnlyOnceThePollHasQueuedTheOneBefore)
{
    Tables sensor;
    set(sensor.params, 0x01, 0, 0, 100);
    ParamLoadPlan plan;
    plan.load_params = true;
    // Against the sensor's values 0x00 changes from 800 to 1, 0x01 is already 0, and 0x03 changes
    // from -5 to 3.
    const ParamFileContent file = parse_param_file("[Param]\r\nP_0x00=1\r\nP_0x01=0\r\nP_0x03=3\r\n");
    ParamUpload run;
    run.start(load_param_values(file, plan, sensor.params, sensor.calib).values, sensor.params, sensor.calib);
    EXPECT_EQ(sensor.params[0x00].Value, 1);
    EXPECT_EQ(sensor.params[0x03].Value, -5) << "set before the poll queued the first";
    // Original value 800 still differs from the new 1 at 0x00, so the poll has not taken it yet
    // and the run must not move on.
    EXPECT_EQ(run.step(sensor.params, sensor.calib), ParamUpload::Step::Waiting);
    sensor.params[0x00].original_value = 1; // the poll queues it
    // 0x01 holds its value already: the next value that needs the poll is set at once.
    EXPECT_EQ(run.step(sensor.params, sensor.calib), ParamUpload::Step::Advanced);
    EXPECT_EQ(sensor.params[0x03].Value, 3);
    // Counts 0x00 and the skipped 0x01. The value at 0x03 is set but not yet queued, so it is
    // added only with the last step.
    EXPECT_EQ(run.sent(), 2);
    sensor.params[0x03].original_value = 3;
    EXPECT_EQ(run.step(sensor.params, sensor.calib), ParamUpload::Step::Completed);
    EXPECT_EQ(run.sent(), 3);
}
