/*
 * Checks the data-exchange service on real folders and its decoding of single lines. A pass looks
 * into the folder, carry_out_line turns each request line into a call on a DataExchangeTarget, and
 * RecordingTarget writes those calls down as text, so their order and number can be compared. A
 * request file needs two passes at least settle_ms apart with no change between them, which the
 * tests drive with a manual clock. The inputs file is answered within a single pass.
 */
#include "core/exchange/data_exchange.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records what the requests asked of the station.
struct RecordingTarget : DataExchangeTarget {
    QStringList calls;
    // The service reads these bits and writes them back through the two digital_in_changed
    // methods, so a test can preset them and see what was merged.
    int pending_inputs = 0;
    int outputs = 0;

    void request_parameter(int n, int32_t v) override { calls << QString("param %1=%2").arg(n).arg(v); }
    void set_part_number(const QString &t) override { calls << "partno " + t; }
    void set_batch(const QString &t) override { calls << "batch " + t; }
    void set_part_name(const QString &t) override { calls << "partname " + t; }
    void set_comment(const QString &t) override { calls << "comment " + t; }
    void register_value_receiver(uint32_t h) override { calls << QString("values %1").arg(h); }
    void register_graph_receiver(uint32_t h) override { calls << QString("graph %1").arg(h); }
    void graph_recording(bool on) override { calls << QString("graph recording %1").arg(on); }
    void results_recording(bool on) override { calls << QString("results recording %1").arg(on); }
    void export_results_automatically() override { calls << "export"; }
    void clear_results_and_long_term_file() override { calls << "clear"; }
    void request_zero() override { calls << "zero"; }
    void request_reset() override { calls << "reset"; }
    void refresh_parameter_pages() override { calls << "refresh"; }
    int digital_in_changed() const override { return pending_inputs; }
    void set_digital_in_changed(int bits) override { pending_inputs = bits; }
    int digital_out() const override { return outputs; }
};

// Builds a request line: the key fills the first ten columns and the argument follows.
// columns("3", "1500") is a 3, nine blanks and 1500.
QByteArray columns(const QByteArray &key, const QByteArray &arg)
{
    return key.leftJustified(10, ' ') + arg;
}

class DataExchangeFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter gives each test its own folder, so files one test leaves behind never reach
        // the next.
        folder = brisvane_test::test_home() + "/exchange-" + QString::number(counter++);
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    void write(const QString &name, const QByteArray &data)
    {
        // Opening for writing empties an existing file, so a second call replaces the content. The
        // file is closed on return, so the next pass sees all of it.
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Two passes settle_ms apart: the first sees the file, the second takes it.
    void serve()
    {
        service.pass(folder, target);
        clock.advance(DataExchangeService::settle_ms);
        service.pass(folder, target);
    }
    static inline int counter = 0;
    QString folder;
    // The service is built on this clock, so the clock has to be declared first.
    ManualClock clock;
    DataExchangeService service{clock};
    RecordingTarget target;
};

} // namespace

TEST(DataExchangeLines, KeysAndArgumentsFromTheirColumns)
{
    struct Case {
        QByteArray line;
        QString expected; // empty: nothing happens
    };
    // Keys may be decimal or hexadecimal with 0x or $: 32768 and 0x8000 are the same key, and $FF
    // is parameter 255. Keys 300 and -1 do nothing. Text arguments lose their outer blanks and
    // keep the inner ones.
    const Case cases[] = {
        {columns("0x0003", "1500"), "param 3=1500"},
        {columns("  $FF  ", "-7"), "param 255=-7"},
        {columns("300", "1"), ""},
        {columns("-1", "1"), ""},
        {columns("32768", "A-4711"), "partno A-4711"},
        {columns("0x8001", "  batch 7  "), "batch batch 7"},
        {columns("0x8002", "M6 bolt"), "partname M6 bolt"},
        {columns("0x8003", "night shift"), "comment night shift"},
        {columns("0x9000", "0"), "values 0"},
        {columns("0x9001", "4242"), "graph 4242"},
        {columns("0xA000", "1"), "graph recording 1"},
        {columns("0xA001", "0"), "results recording 0"},
        // A recording key without a readable value stops.
        {"0xA000", "graph recording 0"},
        {columns("0xA001", ""), "results recording 0"},
        {columns("0xA001", "on"), "results recording 0"},
        {columns("0xA002", ""), "export"},
        {columns("0xA003", ""), "clear"},
        {columns("0xA004", ""), "zero"},
        {columns("0xA005", ""), "reset"},
        {columns("0xB000", "1"), ""},
        // Lines that hold no number in the key or value columns are skipped,
        // never read as parameter 0 := 0.
        {"", ""},
        {"          ", ""},
        {columns("abc", "1"), ""},
        {columns("3", "12x"), ""},
    };
    for (const Case &c : cases) {
        // A fresh target for each line keeps the calls of one case out of the next.
        RecordingTarget target;
        DataExchangeService::carry_out_line(c.line, target);
        EXPECT_EQ(target.calls.join("|"), c.expected) << c.line.toStdString();
    }
}

TEST(DataExchangeLines, LeadingNumberStopsAtTheFirstForeignCharacter)
{
    // Reading is lenient here: 0x1Fz gives 16 + 15 = 31, and text without a number gives 0. Since
    // that 0 looks like a real one, request lines are judged more strictly, and "12x" as a value
    // skips the line.
    EXPECT_EQ(leading_int("5"), 5);
    EXPECT_EQ(leading_int("  12abc"), 12);
    EXPECT_EQ(leading_int("0x1Fz"), 31);
    EXPECT_EQ(leading_int("$10"), 16);
    EXPECT_EQ(leading_int(""), 0);
    EXPECT_EQ(leading_int("x"), 0);
}

TEST_F(DataExchangeFolder, RequestFileIsServedOnceCompleteAndThenRemoved)
{
    // The two lines end differently, in CR LF and in LF alone; both have to be split correctly.
    write("kq_param.kqa", columns("3", "1500") + "\r\n" + columns("32768", "A-4711") + "\n");
    service.pass(folder, target);
    EXPECT_TRUE(target.calls.isEmpty()) << "taken before it settled";
    clock.advance(DataExchangeService::settle_ms);
    service.pass(folder, target);
    // The parameter pages are refreshed once, after the last line, not after each one.
    EXPECT_EQ(target.calls, QStringList({"param 3=1500", "partno A-4711", "refresh"}));
    EXPECT_FALSE(QFile::exists(folder + "/kq_param.kqa"));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "claimed copy left behind";
}

TEST_F(DataExchangeFolder, AGrowingRequestFileWaitsUntilItStopsChanging)
{
    write("kq_param.kqa", columns("3", "1"));
    service.pass(folder, target);
    clock.advance(DataExchangeService::settle_ms);
    // The file changes just when its settling time is over. The pass that notices this starts the
    // wait anew, so nothing is taken until another settle_ms has gone by.
    write("kq_param.kqa", columns("3", "1") + "\r\n" + columns("4", "2") + "\r\n");
    service.pass(folder, target);
    EXPECT_TRUE(target.calls.isEmpty());
    clock.advance(DataExchangeService::settle_ms);
    service.pass(folder, target);
    EXPECT_EQ(target.calls, QStringList({"param 3=1", "param 4=2", "refresh"}));
}

TEST_F(DataExchangeFolder, InputsFileSetsPendingBitsAndIsAnsweredWithOutputs)
{
    target.pending_inputs = 0x1FA; // bits 8 and up stay as they are
    target.outputs = 0x12;
    write("kq_din_trig.kqt", "5\r\n");
    service.pass(folder, target);
    // The low eight bits are replaced by the file's 5 and the rest is kept: 0x1FA leaves 0x100,
    // and with 5 that is 0x105.
    EXPECT_EQ(target.pending_inputs, 0x105);
    EXPECT_EQ(brisvane_test::read_file(folder + "/kq_dout_trig.kqt"), QByteArray("0x0012\r\n"));
    // Unlike a request file, the inputs file is left in place after it was read.
    EXPECT_TRUE(QFile::exists(folder + "/kq_din_trig.kqt"));
}

TEST_F(DataExchangeFolder, OutputsFileThatCannotBeReplacedIsReported)
{
    // A folder in the outputs file's place: the finished file cannot be renamed in.
    ASSERT_TRUE(QDir(folder).mkdir("kq_dout_trig.kqt"));
    write("kq_din_trig.kqt", "5\r\n");
    service.pass(folder, target);
    // The failed replacement shows up in refusal(), which names the file concerned.
    EXPECT_TRUE(service.refusal().contains("kq_dout_trig.kqt")) << service.refusal().toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/kq_dout_trig.kqt").isDir());
}

TEST_F(DataExchangeFolder, NoInputsFileNoOutputsFile)
{
    service.pass(folder, target);
    EXPECT_FALSE(QFile::exists(folder + "/kq_dout_trig.kqt"));
}

TEST_F(DataExchangeFolder, RequestThatIsNoPlainFileIsRemovedUnread)
{
    // Opening a FIFO for reading blocks until someone writes to it, so a service that simply
    // opened the request would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/kq_param.kqa").constData(), 0600), 0);
    serve();
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + "/kq_param.kqa"));

    write("elsewhere.txt", columns("3", "1500"));
    // The request is now a symbolic link to a valid request line. The link must not be followed,
    // and the file it points to must stay.
    ASSERT_TRUE(QFile::link(folder + "/elsewhere.txt", folder + "/kq_param.kqa"));
    serve();
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_TRUE(QFile::exists(folder + "/elsewhere.txt"));
}

TEST_F(DataExchangeFolder, OversizedRequestIsRefused)
{
    // One byte above the limit is enough: the request is dropped without a call and does not stay
    // to be tried again.
    write("kq_param.kqa", QByteArray(DataExchangeService::max_request_size + 1, ' '));
    serve();
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_FALSE(QFile::exists(folder + "/kq_param.kqa"));
}

TEST_F(DataExchangeFolder, FolderWritableByOthersIsNotServed)
{
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    write("kq_param.kqa", columns("3", "1500"));
    // Both kinds of file are present, to show that the folder's mode stops the whole pass: the
    // request stays where it is and the inputs get no answer.
    write("kq_din_trig.kqt", "5");
    serve();
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_FALSE(service.refusal().isEmpty());
    EXPECT_TRUE(QFile::exists(folder + "/kq_param.kqa"));
    EXPECT_FALSE(QFile::exists(folder + "/kq_dout_trig.kqt"));
}

TEST_F(DataExchangeFolder, MissingFolderEndsThePassQuietly)
{
    service.pass(folder + "/missing", target);
    EXPECT_TRUE(target.calls.isEmpty());
    // A missing folder is no refusal, so there is nothing to report to the user.
    EXPECT_TRUE(service.refusal().isEmpty());
}

TEST(DataExchangeSteps, EveryEleventhStepRunsAPass)
{
    DataExchangeService service;
    int passes = 0;
    // count_step is true when a pass is due and adds 1 then: 110 steps hold ten full rounds of
    // eleven.
    for (int i = 0; i < 110; ++i)
        passes += service.count_step();
    EXPECT_EQ(passes, 10);
}
