/*
 * Checks that a tab widget with a TabLayoutGuard does not repaint the whole page for a changed
 * value text, yet still follows changes that need a new layout. The fixture shows a window like
 * the station's graph page; one test counts paint events while a label changes its text, the other
 * changes the corner button, a tab text and the page's minimum height and waits for the sizes to
 * follow.
 */
#include "core/ui/tab_layout_guard.h"
#include "support/paint_counter.h"
#include "support/test_support.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One posted layout request can post another, up through the nested layouts, so a single round may
// not be enough and several are run.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A window like the station's graph page: a tab widget whose page holds a
// wide view beside a fixed-width box with a value label.
struct GuardedPage : ::testing::Test {
    QWidget window;
    QTabWidget *tabs = new QTabWidget(&window);
    QWidget *page = new QWidget;
    QWidget *view = new QWidget(page);
    QGroupBox *box = new QGroupBox("Actual", page);
    QLabel *value = new QLabel("0.00 Nm", box);
    QPushButton *corner = new QPushButton("C");

    void SetUp() override
    {
        (new QVBoxLayout(&window))->addWidget(tabs);
        auto *row = new QHBoxLayout(page);
        view->setMinimumSize(300, 200);
        row->addWidget(view, 1);
        (new QVBoxLayout(box))->addWidget(value);
        box->setFixedWidth(160);
        row->addWidget(box);
        tabs->addTab(page, "Graph");
        tabs->addTab(new QWidget, "Results");
        tabs->setCornerWidget(corner, Qt::TopRightCorner);
        // Owned by the tab widget through its parent argument, so no pointer is kept.
        new TabLayoutGuard(tabs);
        window.resize(800, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
};

} // namespace

TEST_F(GuardedPage, ValueTextsRepaintTheirLabelOnly)
{
    brisvane_test::PaintCounter on_view, on_value;
    view->installEventFilter(&on_view);
    value->installEventFilter(&on_value);
    for (int i = 1; i <= 20; ++i) {
        value->setText(QString(i, QLatin1Char('8')) + " Nm"); // a new width every time
        settle();
    }
    EXPECT_GE(on_value.paints, 20);
    // A relayout of the page would repaint the view too, so its count has to stay at exactly zero.
    EXPECT_EQ(on_view.paints, 0);
}

TEST_F(GuardedPage, BarCornerAndPageChangesAreStillLaidOut)
{
    corner->setText("A corner button with a long caption");
    EXPECT_TRUE(brisvane_test::wait_until([&] { return corner->width() >= corner->sizeHint().width(); }, 30s));

    tabs->tabBar()->setTabText(1, "Results of the last tightenings");
    EXPECT_TRUE(brisvane_test::wait_until(
        [&] { return tabs->tabBar()->width() >= tabs->tabBar()->sizeHint().width(); }, 30s));
    EXPECT_LE(tabs->tabBar()->geometry().right(), corner->geometry().left());

    const int taller = page->height() + 150;
    page->setMinimumHeight(taller);
    EXPECT_TRUE(brisvane_test::wait_until([&] { return page->height() >= taller; }, 30s));
}
