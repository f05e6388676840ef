#include "core/platform/command_line.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/ui/graph_view.h"
#include "support/paint_counter.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QStatusBar>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(FrameCommandLine, AutoconnectSwitchTakesEitherPrefixAndAnyCase)
{
    struct Case {
        QStringList args;
        bool expected;
    };
    const Case cases[] = {
        {{"-autoconnect"}, true},   {{"/AutoConnect"}, true}, {{"-AUTOCONNECT"}, true},
        {{"autoconnect"}, false},   {{"--autoconnect"}, false}, {{"-autoconnect2"}, false},
        {{"-x", "/autoconnect"}, true}, {{}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(has_autoconnect_switch(c.args), c.expected) << c.args.join(' ').toStdString();
}

class FrameWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        window->DEFAULT_VENDOR = 1;
        window->show();
    }
    void TearDown() override
    {
        window->close();
        Form1 = nullptr;
    }
    std::unique_ptr<TForm1> window;
};

TEST_F(FrameWindow, ShowsTabsAndSixStatusPanels)
{
    auto *pages = window->findChild<QTabWidget *>("PageControl1");
    ASSERT_NE(pages, nullptr);
    EXPECT_GE(pages->count(), 4);
    const int widths[] = {200, 200, 50, 20, 250, 50};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window->status_panel(i)->width(), widths[i]) << i;
    // The last panel holds the local address and takes the rest of the bar.
    EXPECT_GE(window->status_panel(5)->width(), widths[5]);
}

TEST_F(FrameWindow, CaptionTellsTheVersionAndTheTrueWordSize)
{
    const QString expected_tail = sizeof(void *) == 8 ? "V3.11.00 (64 bit)" : "V3.11.00 (32 bit)";
    EXPECT_TRUE(window->windowTitle().endsWith(expected_tail)) << window->windowTitle().toStdString();
}

TEST_F(FrameWindow, HeartbeatTicksWhileTheEventLoopRuns)
{
    const quint64 before = window->ticks();
    EXPECT_TRUE(brisvane_test::wait_until([&] { return window->ticks() >= before + 10; }, 30000ms));
    EXPECT_FALSE(window->timer_running);
    EXPECT_FALSE(window->timer1_running);
    EXPECT_FALSE(window->timer2_running);
}

TEST_F(FrameWindow, StartUpAssignsTheDefaultTexts)
{
    EXPECT_EQ(Messages[0], "Connection to Sensor lost!");
    EXPECT_TRUE(Messages[-1].isEmpty());
    EXPECT_TRUE(Messages[601].isEmpty());
}

TEST_F(FrameWindow, WindowNeverShrinksBelowItsMinimum)
{
    window->resize(800, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(window->width(), 1024);
    EXPECT_GE(window->height(), 492);
}

TEST_F(FrameWindow, ClosingLeavesTheChartsPaintToTheEventLoop)
{
    // The close disconnects, which refreshes the chart several times; the
    // window is going away, so none of those paints may run on the spot.
    QCoreApplication::processEvents();
    int replots = 0;
    QObject::connect(window->Chart1, &QCustomPlot::afterReplot, [&] { ++replots; });
    window->close();
    EXPECT_EQ(replots, 0);
    // If the program goes on after all, the chart is painted once.
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 1);
}

TEST(FrameFirstShow, PaintsTheWholeWindowOnce)
{
    TForm1 window;
    Form1 = &window;
    window.DEFAULT_VENDOR = 1;
    auto *pages = window.findChild<QTabWidget *>("PageControl1");
    ASSERT_NE(pages, nullptr);
    brisvane_test::PaintCounter pages_paints, chart_paints;
    pages->installEventFilter(&pages_paints);
    window.Chart1->installEventFilter(&chart_paints);

    // As the program does: shown from the event loop once it runs.
    QMetaObject::invokeMethod(&window, &TForm1::show_at_start, Qt::QueuedConnection);
    ASSERT_TRUE(brisvane_test::wait_until(
        [&] { return window.windowHandle() && window.windowHandle()->isExposed() && chart_paints.paints > 0; },
        5000ms));
    // Whatever the start-up steps posted has run by now.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(pages_paints.paints, 1);
    // The chart may paint again on its own: a refresh asked for during the
    // start-up steps comes at most 30 times a second.
    EXPECT_GE(chart_paints.paints, 1);

    // And that one paint left the pages on the screen as they draw themselves.
    const QRect area(pages->mapTo(&window, QPoint(0, 0)), pages->size());
    const QImage on_screen =
        window.screen()->grabWindow(window.winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    const QImage drawn = pages->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(on_screen, drawn);

    window.close();
    Form1 = nullptr;
}
