/*
 * These tests feed byte buffers to split_buffer and split_frames and check which frames reach a
 * FrameSink, in what order, and which bytes are left over. Inputs are written as readable text,
 * turned into control bytes by wire(), and the recorded frames are compared with strings built by
 * tagged(). split_buffer edits its buffer in place, so whatever one call leaves is the start of
 * the input for the next. The later tests pin down the limits: how many end bytes one call
 * handles, and how long an unfinished rest may grow.
 */
#include "core/link/input_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every frame in the order handed on, tagged by kind.
struct RecordingSink : FrameSink {
    std::vector<std::string> frames;
    // Counts hook calls apart from frames, because a BS byte is reported even when it completes no
    // sample.
    int sample_end_bytes = 0;
    // The view does not own its bytes and split_buffer removes them from the buffer afterwards, so
    // each frame is copied into a string here.
    void answer_frame(QByteArrayView f) override { frames.push_back("A:" + f.toByteArray().toStdString()); }
    void display_frame(QByteArrayView f) override { frames.push_back("D:" + f.toByteArray().toStdString()); }
    void graph_sample_end() override { ++sample_end_bytes; }
    void graph_sample_frame(QByteArrayView f) override { frames.push_back("G:" + f.toByteArray().toStdString()); }
    void result_frame(QByteArrayView f) override { frames.push_back("R:" + f.toByteArray().toStdString()); }
};

// Readable frame texts: <  > for STX ETX, { } for ENQ BEL, [ ] for ACK BS, ( ) for SO SI.
QByteArray wire(const std::string &readable)
{
    // The eight bracket characters are always translated, so a payload in these tests cannot
    // contain one literally.
    QByteArray out;
    for (char c : readable) {
        switch (c) {
        case '<': out.append('\x02'); break;
        case '>': out.append('\x03'); break;
        case '{': out.append('\x05'); break;
        case '}': out.append('\x07'); break;
        case '[': out.append('\x06'); break;
        case ']': out.append('\x08'); break;
        case '(': out.append('\x0E'); break;
        case ')': out.append('\x0F'); break;
        default: out.append(c);
        }
    }
    return out;
}

// Runs the expected text through wire() as well, so it holds the same control bytes as the
// recorded frame: tagged('A', "<RR>") is "A:", STX, "RR", ETX.
std::string tagged(char kind, const std::string &readable) { return std::string(1, kind) + ":" + wire(readable).toStdString(); }

struct SplitCase {
    const char *name;
    std::string input;
    std::vector<std::string> handed;
    std::string rest;
};

TEST(LinkSplitter, TableOfCases)
{
    // An end byte consumes everything up to itself, whether or not it completes a frame. In
    // "{Sabc}more}tail" the first BEL hands on {Sabc}, the second finds no open ENQ and takes
    // "more" with it, and "tail" stays. In "(res<A>" the ETX completes <A> and the unfinished
    // "(res" before it goes too.
    const std::vector<SplitCase> cases{
        {"stray bytes around an answer", "xy<R 12.5A4>zw", {tagged('A', "<R 12.5A4>")}, "zw"},
        {"end byte without its start drops everything up to it", "abc>def", {}, "def"},
        {"a start of another kind cancels the pending one", "[sample<RR>", {tagged('A', "<RR>")}, ""},
        {"second BEL without ENQ drops up to it", "{Sabc}more}tail", {tagged('D', "{Sabc}")}, "tail"},
        {"frame split across reads keeps its beginning", "ab<R 1", {}, "ab<R 1"},
        {"later start of the same kind replaces the earlier", "<lost<RR>", {tagged('A', "<RR>")}, ""},
        {"all four kinds in order of their end bytes",
         "(res1){Z0}[s1]<A0>",
         {tagged('R', "(res1)"), tagged('D', "{Z0}"), tagged('G', "[s1]"), tagged('A', "<A0>")},
         ""},
        {"interrupted result dataset is dropped at the foreign end byte", "(res<A>", {tagged('A', "<A>")}, ""},
        {"empty buffer", "", {}, ""},
        {"only garbage without end bytes stays", "garbage", {}, "garbage"},
    };
    for (const SplitCase &c : cases) {
        RecordingSink sink;
        QByteArray buffer = wire(c.input);
        split_buffer(buffer, sink);
        EXPECT_EQ(sink.frames, c.handed) << c.name;
        EXPECT_EQ(buffer.toStdString(), wire(c.rest).toStdString()) << c.name;
    }
}

TEST(LinkSplitter, FrameSplitAcrossReadsIsCompletedByTheNextCall)
{
    RecordingSink sink;
    QByteArray buffer = wire("<PG0003000000");
    split_buffer(buffer, sink);
    EXPECT_TRUE(sink.frames.empty());
    // The first call must leave the opening STX in place, or these bytes would end in a stray ETX
    // and be dropped.
    buffer.append(wire("0000000FFFFAB>"));
    split_buffer(buffer, sink);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0], tagged('A', "<PG00030000000000000FFFFAB>"));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(LinkSplitter, FortyGraphSamplesAreHandled31ThenTheRestNextCall)
{
    RecordingSink sink;
    QByteArray buffer;
    for (int i = 0; i < 40; ++i)
        buffer.append(wire("[ 1.0 sample ]"));
    split_buffer(buffer, sink);
    // Each sample is 14 bytes, so the first call consumes 31 * 14 = 434 of the 560 bytes and
    // leaves 126, the nine samples compared below.
    EXPECT_EQ(sink.frames.size(), 31u);
    QByteArray nine;
    for (int i = 0; i < 9; ++i)
        nine.append(wire("[ 1.0 sample ]"));
    EXPECT_EQ(buffer, nine);
    split_buffer(buffer, sink);
    EXPECT_EQ(sink.frames.size(), 40u);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(LinkSplitter, DisplayFramesAndResultsDoNotCountTowardsThePassLimit)
{
    RecordingSink sink;
    QByteArray buffer;
    for (int i = 0; i < 50; ++i)
        buffer.append(wire("(result)"));
    for (int i = 0; i < 50; ++i)
        buffer.append(wire("{C}"));
    buffer.append(wire("<A>"));
    split_buffer(buffer, sink);
    // 50 results, 50 display frames and one answer all go out in a single call, far more than the
    // 31 graph samples one call takes.
    EXPECT_EQ(sink.frames.size(), 101u);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(LinkSplitter, StrayEndBytesCountTowardsThePassLimit)
{
    RecordingSink sink;
    QByteArray buffer = wire(QByteArray(31, '>').append("<A>").toStdString());
    split_buffer(buffer, sink);
    // The 31 stray ETX bytes use up the whole pass, so the complete answer behind them waits in
    // the buffer for another call.
    EXPECT_TRUE(sink.frames.empty());
    EXPECT_EQ(buffer, wire("<A>"));
}

TEST(LinkSplitter, EveryBsByteReachesTheAngleEncoderHookCompletedOrNot)
{
    RecordingSink sink;
    QByteArray buffer = wire("]x[s]<A>y]");
    split_buffer(buffer, sink);
    // The first and last BS have no open ACK and only the middle one completes [s], yet the hook
    // runs for all three. The two frames are [s] and <A>.
    EXPECT_EQ(sink.sample_end_bytes, 3);
    EXPECT_EQ(sink.frames.size(), 2u);
}

TEST(LinkSplitter, OverLongRestIsBoundedByDroppingTheOldestBytes)
{
    RecordingSink sink;
    // A frame that never closes: the sensor's STX was followed by noise.
    QByteArray buffer = wire("<") + QByteArray(5000, 'n');
    const qsizetype dropped = split_buffer(buffer, sink, 1024);
    // One STX and 5000 noise bytes exceed the limit by 3977, and that number is returned.
    EXPECT_EQ(dropped, 5001 - 1024);
    EXPECT_EQ(buffer.size(), 1024);
    // The STX was the oldest byte and went first, so what remains can no longer become a frame.
    EXPECT_EQ(buffer, QByteArray(1024, 'n'));
    // Within the limit nothing is dropped.
    QByteArray small = wire("<RR");
    EXPECT_EQ(split_buffer(small, sink, 1024), 0);
    EXPECT_EQ(small, wire("<RR"));
}

TEST(LinkSplitter, ConsumedCountPointsPastTheLastEndByte)
{
    RecordingSink sink;
    const QByteArray data = wire("<A>ab[s");
    // split_frames leaves its input untouched and returns a count: 3 covers "<A>", while "ab[s"
    // has no end byte yet and belongs to the rest.
    EXPECT_EQ(split_frames(data, sink), 3);
}

} // namespace
