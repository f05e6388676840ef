// Every caption fits its control at the smallest usual screen: the main
// window at 1024 x 600 on its graph, results and parameters pages, and the
// windows beside it.
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/ui/value_items.h"
#include "app/station_windows.h"
#include "support/caption_fit.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Builds the main window and the station windows afresh for each test, shows the main one at 1024
// x 600, and tears them down in reverse. The tests bring up a page, window or text, let Qt lay it
// out, then expect clipped_captions to return an empty list.
struct Captions : ::testing::Test {
    std::unique_ptr<TForm1> window;
    void SetUp() override
    {
        Messages.assign_defaults();
        window = std::make_unique<TForm1>();
        // Form1 only borrows the window that the unique_ptr owns, so TearDown clears it before the
        // reset; otherwise it would dangle.
        Form1 = window.get();
        create_station_windows();
        window->resize(1024, 600);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        window->close();
        destroy_station_windows();
        Form1 = nullptr;
        window.reset();
    }
};

} // namespace

TEST_F(Captions, MainWindowPagesFitAt1024x600)
{
    auto *pages = window->findChild<QTabWidget *>("PageControl1");
    ASSERT_TRUE(pages);
    for (const char *page : {"TabSheet1", "TabSheet2", "TabSheet3"}) {
        auto *sheet = window->findChild<QWidget *>(page);
        // indexOf gives -1 for a sheet outside the tab widget, which is no index for
        // setTabVisible, so such a page is passed over.
        if (!sheet || pages->indexOf(sheet) < 0)
            continue;
        pages->setTabVisible(pages->indexOf(sheet), true);
        pages->setCurrentWidget(sheet);
        // Layout work waits in the event queue; measuring before it runs would read stale sizes.
        QCoreApplication::processEvents();
        const QStringList clipped = brisvane_test::clipped_captions(window.get());
        EXPECT_TRUE(clipped.isEmpty()) << page << ":\n" << clipped.join('\n').toStdString();
    }
}

TEST_F(Captions, DialogsFitAtTheirOwnSize)
{
    for (QWidget *w : station_windows_in_creation_order()) {
        if (w == window.get())
            continue;
        w->show();
        QCoreApplication::processEvents();
        const QStringList clipped = brisvane_test::clipped_captions(w);
        EXPECT_TRUE(clipped.isEmpty()) << w->objectName().toStdString() << ":\n" << clipped.join('\n').toStdString();
        w->hide();
    }
}

TEST_F(Captions, LongResultTextShrinksIntoTheResultBox)
{
    window->settings.visible_values_main = 0x1F;
    window->show_value_items();
    QCoreApplication::processEvents();
    auto *result = window->findChild<QLabel *>("xlb_result");
    ASSERT_TRUE(result);
    // The full size comes from the property, not from the font, which an earlier fitting may
    // already have shrunk.
    const int designed = result->property("designed_point_size").toInt();
    set_text_fitting(result, "Window 1, above limit!", designed);
    EXPECT_TRUE(brisvane_test::clipped_captions(result->parentWidget()).isEmpty());
    EXPECT_LE(result->font().pointSize(), designed);
    // Shrinking must not stick: a short text after a long one returns to the designed size.
    set_text_fitting(result, "OK", designed);
    EXPECT_EQ(result->font().pointSize(), designed);
}
