// Every window, dialog and page of the station as an operator meets them on
// the smallest screen the station is made for (1024 x 600), each at its
// minimum size: no control shows its internal name as its text, every
// caption fits its control, no control is squashed below its own height or
// cut by its box, and no window lies outside the screen.
#include "core/texts/language_file.h"
#include "core/texts/language_locations.h"
#include "core/ui/language_widgets.h"
#include "app/main_window.h"
#include "core/settings/access_codes.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"
#include "support/caption_fit.h"
#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDial>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// The offscreen platform's screen is 800 x 600 unless a configuration names
// another; the test main creates the application after this has run.
const bool small_screen_chosen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" BRISVANE_TEST_DATA_DIR "/screens/1024x600.json");
    return true;
}();

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QString name_of(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

bool is_control(const QWidget *w)
{
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

// An internal name ("GroupBox8", "cb_sound_ok", "xComboBoxTemplate"), not a
// word that a caption may well be too (a button named "OK").
bool is_internal_name(const QString &name)
{
    static const QRegularExpression internal(QStringLiteral("[_0-9]|[a-z][A-Z]"));
    return internal.match(name).hasMatch();
}

// The texts a widget shows as its own.
QStringList shown_texts(const QWidget *w)
{
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return {l->text()};
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return {b->text()};
    if (const auto *g = qobject_cast<const QGroupBox *>(w))
        return {g->title()};
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return {c->currentText()};
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return {e->text()};
    if (const auto *t = qobject_cast<const QTabBar *>(w)) {
        QStringList texts;
        for (int i = 0; i < t->count(); ++i)
            if (t->isTabVisible(i))
                texts << t->tabText(i);
        return texts;
    }
    return {};
}

// A control whose box is smaller than its content needs, or that its box
// cuts off. Controls inside a scrolled view may reach past its edge.
void check_room(QStringList &out, QWidget *root, QWidget *w)
{
    if (!is_control(w) || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                            qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                            qobject_cast<QDial *>(w) || qobject_cast<QGroupBox *>(w)))
        return;
    // What a layout grants it at least: its own minimum where one is set.
    const int needed = w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
    if (w->height() < needed)
        out << QStringLiteral("%1: squashed to %2 px high, needs %3 px").arg(name_of(w)).arg(w->height()).arg(needed);
    for (QWidget *p = w->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea *>(p->parentWidget()))
            return; // a scrolled viewport: reaching past its edge is what scrolling is for
        const QRect in_p(w->mapTo(p, QPoint(0, 0)), w->size());
        if (!p->rect().contains(in_p)) {
            out << QStringLiteral("%1: cut by %2 (%3,%4 %5x%6 in %7x%8)")
                       .arg(name_of(w), name_of(p))
                       .arg(in_p.x()).arg(in_p.y()).arg(in_p.width()).arg(in_p.height())
                       .arg(p->width()).arg(p->height());
            return;
        }
        if (p == root)
            return;
    }
}

// Cell texts of a table that do not fit their column.
void check_cells(QStringList &out, const QTableView *table)
{
    const QAbstractItemModel *model = table->model();
    if (!model)
        return;
    const QFontMetrics fm(table->font());
    for (int r = 0; r < std::min(model->rowCount(), 5); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            if (table->isColumnHidden(c))
                continue;
            const QString text = model->index(r, c).data(Qt::DisplayRole).toString();
            const int needed = fm.horizontalAdvance(text) + 6;
            if (needed > table->columnWidth(c))
                out << QStringLiteral("%1 cell %2,%3: \"%4\" needs %5 px, has %6 px")
                           .arg(name_of(table)).arg(r).arg(c).arg(text).arg(needed).arg(table->columnWidth(c));
        }
}

// Everything an operator would trip over in the window as it is shown now.
QStringList faults_of(QWidget *window)
{
    QStringList out = brisvane_test::clipped_captions(window);
    QSet<QString> names;
    names.insert(window->objectName());
    for (const QObject *o : window->findChildren<QObject *>())
        if (is_internal_name(o->objectName()))
            names.insert(o->objectName());
    if (names.contains(window->windowTitle()))
        out << QStringLiteral("window title is the name \"%1\"").arg(window->windowTitle());
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(window))
            continue;
        for (const QString &text : shown_texts(w))
            if (!text.isEmpty() && names.contains(text))
                out << QStringLiteral("%1 shows the name \"%2\"").arg(name_of(w), text);
        check_room(out, window, w);
        if (auto *table = qobject_cast<QTableView *>(w))
            check_cells(out, table);
    }
    const QRect screen = (window->screen() ? window->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    if (!screen.contains(window->frameGeometry()))
        out << QStringLiteral("%1 at %2,%3 %4x%5 lies outside the screen %6x%7")
                   .arg(name_of(window))
                   .arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                   .arg(window->frameGeometry().width()).arg(window->frameGeometry().height())
                   .arg(screen.width()).arg(screen.height());
    return out;
}

// Shows each visible page of `pages` in turn (and the pages of the tab
// widgets inside it), collecting the faults of `window` on each.
void visit_pages(QWidget *window, QTabWidget *pages, const QString &path, QStringList &out)
{
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i))
            continue;
        pages->setCurrentIndex(i);
        settle();
        const QString here = path + QLatin1Char('/') + pages->widget(i)->objectName();
        const QList<QTabWidget *> inner = pages->widget(i)->findChildren<QTabWidget *>();
        for (const QString &fault : faults_of(window))
            out << here + QStringLiteral(": ") + fault;
        for (QTabWidget *sub : inner)
            visit_pages(window, sub, here, out);
    }
}

QStringList visit_window(QWidget *window)
{
    QStringList out;
    const QList<QTabWidget *> pages = window->findChildren<QTabWidget *>();
    QList<QTabWidget *> outer;
    for (QTabWidget *p : pages) {
        bool nested = false;
        for (QTabWidget *q : pages)
            nested = nested || (q != p && q->isAncestorOf(p));
        if (!nested)
            outer << p;
    }
    for (const QString &fault : faults_of(window))
        out << window->objectName() + QStringLiteral(": ") + fault;
    for (QTabWidget *p : outer)
        visit_pages(window, p, window->objectName(), out);
    out.removeDuplicates();
    return out;
}

struct OperatorScreens : brisvane_test::StationWithSim {
    void SetUp() override
    {
        ASSERT_TRUE(small_screen_chosen);
        make_sim(on_pty());
        start_station();
        if (HasFatalFailure())
            return;
        window->show();
        window->settings.service_code = hash_access_code("2222");
        window->settings.supervisor_code = hash_access_code("3333");
        window->settings.allow_supervisor_code = 1;
        window->resize(window->minimumSize());
        settle();
    }
    void connect_sensor()
    {
        connect_serial();
        ASSERT_TRUE(wait_until([&] { return !window->ui.xlb_serial->text().isEmpty(); }, 30000ms));
    }
};

} // namespace

TEST_F(OperatorScreens, TheScreenIsTheSmallestTheStationIsMadeFor)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        EXPECT_EQ(screen.size(), QSize(1024, 600));
    }
    EXPECT_LE(window->minimumSize().width(), screen.width());
    EXPECT_LE(window->minimumSize().height(), screen.height());
}

TEST_F(OperatorScreens, MainWindowAtItsMinimumSizeOnEveryAccessLevel)
{
    EXPECT_EQ(window->size(), window->minimumSize());
    const QStringList unconnected = visit_window(window.get());
    EXPECT_TRUE(unconnected.isEmpty()) << "not connected:\n" << unconnected.join('\n').toStdString();
    connect_sensor();
    if (HasFatalFailure())
        return;
    // Two results in the grid, so its cells are measured too.
    window->btnresultsplayClick();
    ASSERT_TRUE(sim->start_script("tighten peak=26 samples=200 code=1\nwait 300\ntighten peak=18 samples=200 code=1\n"));
    EXPECT_TRUE(wait_until([&] { return window->result_count() >= 2; }, 20000ms));
    // At the least width the grid shows every column up to the result code
    // whole, the code itself included.
    window->findChild<QTabWidget *>("PageControl1")->setCurrentWidget(window->ui.TabSheet2);
    settle();
    QTableView *grid = window->findChild<QTableView *>("StringGrid_results");
    constexpr int result_column = 9;
    EXPECT_LE(grid->columnViewportPosition(result_column) + grid->columnWidth(result_column), grid->viewport()->width());
    // No level, the service code, the supervisor code, and the supervisor
    // code with Ctrl+Alt held (every calibration page shown).
    const std::pair<const char *, bool> levels[] = {{"", false}, {"2222", false}, {"3333", false}, {"3333", true}};
    for (const auto &[code, ctrl_alt] : levels) {
        ASSERT_TRUE(window->enter_password(QString::fromLatin1(code), ctrl_alt));
        window->resize(window->minimumSize());
        settle();
        const QStringList faults = visit_window(window.get());
        EXPECT_TRUE(faults.isEmpty()) << "level " << window->supervisor << ":\n" << faults.join('\n').toStdString();
    }
}

TEST_F(OperatorScreens, EveryDialogAtItsMinimumSizeInsideTheScreen)
{
    for (QWidget *w : station_windows_in_creation_order()) {
        if (w == window.get())
            continue;
        w->show();
        settle();
        if (w->minimumSize().isValid() && !w->minimumSize().isEmpty())
            w->resize(w->minimumSize());
        settle();
        const QStringList faults = visit_window(w);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        w->hide();
        settle();
    }
}

TEST_F(OperatorScreens, SettingsDialogFitsTheScreenWithEveryPageOneClickAway)
{
    Tform_settings *dialog = form_settings();
    ASSERT_TRUE(dialog);
    // Centred on the main window at its smallest, near the screen's top.
    window->move(0, 0);
    dialog->show();
    settle();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
        << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
    // Room for a window frame and a panel on a 1024 x 600 screen.
    EXPECT_LE(dialog->minimumSizeHint().width(), 1024 - 16);
    EXPECT_LE(dialog->minimumSizeHint().height(), 600 - 60);
    auto *list = dialog->findChild<QListWidget *>("lst_settings_pages");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), dialog->AdvPageControl1->count());
    for (int i = 0; i < list->count(); ++i) {
        const QRect entry = list->visualItemRect(list->item(i));
        EXPECT_TRUE(list->viewport()->rect().contains(entry)) << list->item(i)->text().toStdString();
        EXPECT_EQ(list->item(i)->text(), dialog->AdvPageControl1->tabText(i));
        list->setCurrentRow(i);
        EXPECT_EQ(dialog->AdvPageControl1->currentIndex(), i);
    }
    // The radio group after a scan has room for its choices.
    auto *tab_after_scan = dialog->findChild<QWidget *>("rg_tab_after_scan");
    dialog->AdvPageControl1->setCurrentWidget(dialog->findChild<QWidget *>("Tabsheet4"));
    settle();
    for (QWidget *choice : tab_after_scan->findChildren<QRadioButton *>())
        EXPECT_GE(choice->height(), choice->minimumSizeHint().height());
    // A path field gives its whole path as a tooltip.
    const QString long_path = QStringLiteral("/home/operator/a/rather/long/folder/of/results/for/line/7/station/B");
    dialog->lb_save_results->setText(long_path);
    EXPECT_EQ(dialog->lb_save_results->toolTip(), long_path);
    dialog->hide();
}

// The shipped English file gives the settings dialog the captions it is
// built with: every line finds its control, and no caption changes.
TEST_F(OperatorScreens, ShippedEnglishFileCaptionsTheSettingsDialogAsBuilt)
{
    Tform_settings *dialog = form_settings();
    ASSERT_TRUE(dialog);
    const auto captions = [dialog] {
        QStringList texts;
        for (const QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
            texts << b->objectName() + "=" + b->text();
        for (const QGroupBox *g : dialog->findChildren<QGroupBox *>())
            texts << g->objectName() + "=" + g->title();
        return texts;
    };
    const QStringList built = captions();
    const QString english = find_language_file(QStringLiteral("English"));
    ASSERT_FALSE(english.isEmpty());
    WidgetLanguageTarget target({dialog});
    MessageTable messages;
    EXPECT_TRUE(load_language_file(english, 0, target, messages).ok());
    EXPECT_EQ(captions(), built);
    for (const char *name : {"gb_sound", "GroupBox8", "cb_max_torque", "cb_ang_f_trig", "GroupBox9", "GroupBox10",
                             "rg_ivrel_connection", "gb_ivrel_usb", "gb_ivrel_ethernet", "Button3"})
        EXPECT_TRUE(built.filter(QRegularExpression(QStringLiteral("^%1=.+$").arg(name))).size() == 1) << name;
    EXPECT_TRUE(built.contains("cb_max_torque=Max.-Value"));
}
