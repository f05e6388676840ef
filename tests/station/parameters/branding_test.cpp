/*
 * Checks how an edition number turns into the look of the program. The first tests read the table
 * behind edition_branding and the pictures it names, without a window. The BrandingWindow tests
 * then call set_color on a main window and look at what reached its header, grid colours, logos,
 * parameter buttons and the about box. Edition 3 is the unbranded one: it changes the header
 * colours and leaves the rest as the edition before it set them, so the order of set_color calls
 * matters. Windows built after the branding must end up looking like those built before it.
 */
#include "core/program_version.h"
#include "app/main_window.h"
#include "parameters/edition_branding.h"
#include "parameters/ui/form_about.h"
#include "parameters/ui/picture_box.h"
#include "parameters/ui/resource_images.h"
#include "app/station_windows.h"
#include "parameters/ui/windows_color.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLinearGradient>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The bytes run blue, green, red from high to low: 0x005F3500 has 0x00 as its lowest byte, then
// 0x35, then 0x5F, which gives red 0x00, green 0x35 and blue 0x5F.
TEST(BrandingColors, WindowsValueKeepsRedInTheLowestByte)
{
    EXPECT_EQ(to_qcolor(WindowsColor{0x005F3500}), QColor(0x00, 0x35, 0x5F));
    EXPECT_EQ(to_qcolor(WindowsColor{0x00065BBA}), QColor(0xBA, 0x5B, 0x06));
    EXPECT_EQ(to_qcolor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(to_qcolor(clGray), QColor(128, 128, 128));
    EXPECT_EQ(to_qcolor(clWhite), QColor(255, 255, 255));
}

// Colours are kept as raw Windows values, so the table is compared without going through
// to_qcolor. An empty picture name means that the edition has none.
struct ExpectedRow {
    int vendor;
    const char *prg_name;
    std::uint32_t col, tocol, fontcol, fontcol2, cellcolor, cellfontcolor;
    const char *about_logo, *main_logo, *bd;
};

TEST(BrandingTable, EveryEditionHasItsRow)
{
    // Number 3 is left out because it is the unbranded edition, which has a test of its own.
    const ExpectedRow rows[] = {
        {0, "Kestrix TT", 0x00065BBA, 0x00065BBA, 0x000000, 0xFFFFFF, 0x00065BBA, 0xFFFFFF, "logo_vq_545", "logo_vq_200", "bd_vq"},
        {1, "QDL-Station", 0x005F3500, 0x005F3500, 0x808080, 0xFFFFFF, 0x005F3500, 0xFFFFFF, "logo_qdl_545", "logo_qdl_200", "bd_qdl"},
        {2, "Sentrel Torque Analyzer", 0xFFFFFF, 0xFFFFFF, 0x808080, 0x000000, 0x0000FF, 0xFFFFFF, "logo_sentrel_545", "logo_sentrel_200", "bd_sentrel"},
        {4, "Torque Analyzer", 0x00757575, 0x00242424, 0xFFFFFF, 0xFFFFFF, 0x00242424, 0xFFFFFF, "", "", "bd_zeph"},
        {5, "PM-LRV3", 0x008E6A00, 0x008E6A00, 0xFFFFFF, 0xFFFFFF, 0x008E6A00, 0xFFFFFF, "logo_tellwick_545", "logo_tellwick_200", "bd_zeph"},
        {6, "Kestrix TT (VRL)", 0x002D0096, 0x002D0096, 0xFFFFFF, 0xFFFFFF, 0x002D0096, 0xFFFFFF, "logo_vrl_545", "logo_vrl_200", "bd_zeph"},
        {7, "QDL-Station (Kalmer Edition)", 0x005F3500, 0x005F3500, 0x808080, 0xFFFFFF, 0x005F3500, 0xFFFFFF, "logo_qdl_545", "logo_qdl_200", "bd_qdl"},
        {8, "Kestrix TD", 0x00482314, 0x00482314, 0x808080, 0xFFFFFF, 0x00482314, 0xFFFFFF, "logo_orvanto_545", "logo_orvanto_200", "bd_qdl"},
    };
    for (const ExpectedRow &r : rows) {
        SCOPED_TRACE(r.vendor);
        const EditionBranding &e = edition_branding(r.vendor);
        EXPECT_EQ(e.row, r.vendor);
        EXPECT_TRUE(e.branded);
        EXPECT_EQ(e.prg_name, QString::fromLatin1(r.prg_name));
        EXPECT_EQ(e.advanced_string, "Advanced");
        EXPECT_EQ(e.col.value, r.col);
        EXPECT_EQ(e.tocol.value, r.tocol);
        EXPECT_EQ(e.fontcol.value, r.fontcol);
        EXPECT_EQ(e.fontcol2.value, r.fontcol2);
        EXPECT_EQ(e.cellcolor.value, r.cellcolor);
        EXPECT_EQ(e.cellfontcolor.value, r.cellfontcolor);
        EXPECT_EQ(e.about_logo, QString::fromLatin1(r.about_logo));
        EXPECT_EQ(e.main_logo, QString::fromLatin1(r.main_logo));
        EXPECT_EQ(e.bd_resource, QString::fromLatin1(r.bd));
        // The up glyph shares the ending of the down glyph: mid(3) cuts "bd_" from "bd_qdl", and
        // "bu_" in front of the rest gives "bu_qdl".
        EXPECT_EQ(e.bu_resource, "bu_" + QString::fromLatin1(r.bd).mid(3));
        EXPECT_EQ(e.logos_hidden, r.vendor == 4);
        EXPECT_EQ(e.second_logo, r.vendor == 7 ? "logo_kalmer_200" : "");
        for (const QString &line : e.about_lines)
            EXPECT_FALSE(line.isEmpty());
    }
}

TEST(BrandingTable, UnbrandedEditionChangesOnlyTheFourHeaderColours)
{
    const EditionBranding &e = edition_branding(3);
    EXPECT_FALSE(e.branded);
    EXPECT_EQ(e.col, clBlack);
    EXPECT_EQ(e.tocol, clBlack);
    EXPECT_EQ(e.fontcol, clBlack);
    EXPECT_EQ(e.fontcol2, clBlack);
}

// Compares addresses, not contents: a number below 0 or above 8 must return the very row that 0
// returns.
TEST(BrandingTable, NumbersOutsideTheTableUseRowZero)
{
    for (int vendor : {9, 12, -1, 1000})
        EXPECT_EQ(&edition_branding(vendor), &edition_branding(0)) << vendor;
}

// A name that is empty or not carried gives a null pixmap instead of a failure. The last name is
// such a case: row 8 of the table names it, but the program has no picture for it.
TEST(BrandingResources, NamesAreFoundWithoutRegardToCase)
{
    EXPECT_FALSE(resource_pixmap("logo_qdl_200").isNull());
    EXPECT_FALSE(resource_pixmap("LOGO_QDL_200").isNull());
    EXPECT_FALSE(resource_pixmap("Bu_Zeph").isNull());
    EXPECT_TRUE(resource_pixmap("").isNull());
    EXPECT_TRUE(resource_pixmap("logo_orvanto_200").isNull());
}

TEST(BrandingResources, EveryCarriedEditionPictureLoads)
{
    for (int vendor = 0; vendor < EDITION_COUNT; ++vendor) {
        const EditionBranding &e = edition_branding(vendor);
        if (!e.branded || vendor == 8) // the program carries nothing for these
            continue;
        SCOPED_TRACE(vendor);
        for (const QString &name : {e.about_logo, e.main_logo, e.second_logo, e.bd_resource, e.bu_resource}) {
            // An empty name is a valid entry, as for the second logo of most rows, and would load
            // as a null pixmap.
            if (!name.isEmpty()) {
                EXPECT_FALSE(resource_pixmap(name).isNull()) << name.toStdString();
            }
        }
    }
    EXPECT_EQ(resource_pixmap("logo_vq_200").width(), 200);
    EXPECT_EQ(resource_pixmap("logo_vq_545").width(), 545);
}

// Form1 is set before the other windows are created and cleared only after they are destroyed, so
// it points to a living main window for as long as they exist. Nothing is shown, so the tests read
// palettes, pixmaps and texts rather than what is on the screen.
class BrandingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        create_station_windows();
    }
    void TearDown() override
    {
        destroy_station_windows();
        Form1 = nullptr;
        window.reset();
    }
    // Gives null when no child has both this name and this type, which one test uses to see that a
    // page is not built yet. The colour helpers below use the result directly, so they need a name
    // that exists.
    template <class T = QWidget> T *control(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    QColor background(const char *name) const { return control(name)->palette().color(QPalette::Window); }
    QColor text(const char *name) const { return control(name)->palette().color(QPalette::WindowText); }
    QGradientStops header_stops() const
    {
        // The gradient is null when the brush is a plain one; the empty list then fails the
        // callers' size check before any stop is read.
        const QGradient *g = control("Panel7")->palette().brush(QPalette::Window).gradient();
        return g ? g->stops() : QGradientStops{};
    }
    PictureBox *image(const char *name) const { return control<PictureBox>(name); }

    std::unique_ptr<TForm1> window;
};

TEST_F(BrandingWindow, QdlEditionSetsNamesColoursLogosAndAboutLines)
{
    window->set_color(1);
    EXPECT_EQ(window->prg_name, "QDL-Station");
    EXPECT_EQ(window->advanced_string, "Advanced");
    EXPECT_EQ(window->bd_resource, "bd_qdl");
    EXPECT_EQ(window->bu_resource, "bu_qdl");
    EXPECT_EQ(window->cellcolor, QColor(0x00, 0x35, 0x5F));
    EXPECT_EQ(window->cellfontcolor, QColor(Qt::white));

    const QGradientStops stops = header_stops();
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[0].second, QColor(0x00, 0x35, 0x5F));
    EXPECT_EQ(stops[1].second, QColor(0x00, 0x35, 0x5F));
    // The value fields take fontcol2 (white in row 1) on the edition's colour, while the captions
    // below take fontcol (grey).
    for (const char *value : {"xlb_sensor_type", "xlb_serial", "xlb_torque_range", "xlb_scancode"}) {
        EXPECT_EQ(background(value), QColor(0x00, 0x35, 0x5F)) << value;
        EXPECT_EQ(text(value), QColor(Qt::white)) << value;
    }
    for (const char *caption : {"Label26", "Label32", "Label34", "xlb_result_comment"})
        EXPECT_EQ(text(caption), QColor(0x80, 0x80, 0x80)) << caption;

    ASSERT_FALSE(image("Image1")->pixmap().isNull());
    EXPECT_EQ(image("Image1")->pixmap().width(), 200);
    EXPECT_EQ(image("Image1")->maximumWidth(), 200);
    EXPECT_TRUE(image("Image2")->pixmap().isNull());
    EXPECT_EQ(form_about->Image1->pixmap().width(), 545);
    EXPECT_EQ(form_about->palette().color(QPalette::Window), QColor(0x00, 0x35, 0x5F));
    EXPECT_EQ(form_about->xLabel(3)->text(), edition_branding(1).about_lines[1]);
    EXPECT_EQ(form_about->xLabel(8)->text(), edition_branding(1).about_lines[6]);
    EXPECT_EQ(window->windowTitle(), QString("QDL-Station V3.11.00") + WORD_SIZE_TEXT);
}

// Edition 1 goes first so that there is something to keep. Afterwards only the header has turned
// black, while the names, cell colour, logo and about lines are still those of edition 1.
TEST_F(BrandingWindow, UnbrandedEditionKeepsWhatTheEditionBeforeSet)
{
    window->set_color(1);
    window->set_color(3);
    EXPECT_EQ(window->prg_name, "QDL-Station");
    EXPECT_EQ(window->bd_resource, "bd_qdl");
    EXPECT_EQ(window->cellcolor, QColor(0x00, 0x35, 0x5F));
    EXPECT_EQ(image("Image1")->pixmap().width(), 200);
    EXPECT_EQ(form_about->xLabel(3)->text(), edition_branding(1).about_lines[1]);
    const QGradientStops stops = header_stops();
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[0].second, QColor(Qt::black));
    EXPECT_EQ(text("xlb_serial"), QColor(Qt::black));
    EXPECT_EQ(text("Label26"), QColor(Qt::black));
}

// The about box is built on first use: built before the branding or only
// after it (and after an unbranded edition followed), it shows the same.
TEST_F(BrandingWindow, AboutBoxShowsTheEditionWhetherBuiltBeforeOrAfterTheBranding)
{
    for (const bool built_first : {true, false}) {
        SCOPED_TRACE(built_first ? "built before" : "built after");
        destroy_station_windows();
        create_station_windows();
        if (built_first) {
            // Asking for the pointer is what builds the about box in the first pass; the second
            // pass leaves it unbuilt.
            ASSERT_NE(form_about.get(), nullptr);
        }
        window->set_color(1);
        window->set_color(3);
        // This has to come before the lines below, because built() only looks, while reaching
        // through form_about builds the box.
        EXPECT_EQ(form_about.built() != nullptr, built_first);
        // Both editions show in the result: the logo, lines and name come from edition 1, the
        // background from edition 3.
        EXPECT_EQ(form_about->Image1->pixmap().width(), 545);
        EXPECT_EQ(form_about->xLabel(3)->text(), edition_branding(1).about_lines[1]);
        EXPECT_EQ(form_about->program_name, "QDL-Station");
        EXPECT_EQ(form_about->palette().color(QPalette::Window), QColor(Qt::black)) << "edition 3's colours";
    }
}

// Number 3 lies inside the table, so it does not fall back to row zero: with no edition before it,
// the names stay empty.
TEST_F(BrandingWindow, UnbrandedEditionAtStartLeavesNamesEmptyAndGridColoursBlack)
{
    window->set_color(3);
    EXPECT_TRUE(window->prg_name.isEmpty());
    EXPECT_TRUE(window->bd_resource.isEmpty());
    EXPECT_EQ(window->cellcolor, QColor(Qt::black));
    EXPECT_EQ(window->cellfontcolor, QColor(Qt::black));
    EXPECT_TRUE(image("Image1")->pixmap().isNull());
}

TEST_F(BrandingWindow, EditionFourHidesBothLogos)
{
    window->set_color(4);
    // The window is not shown here, so isVisible would be false in any case; isHidden tells that
    // the logo itself was hidden.
    EXPECT_TRUE(image("Image1")->isHidden());
    EXPECT_TRUE(form_about->Image1->isHidden());
    EXPECT_EQ(window->prg_name, "Torque Analyzer");
}

// Row 7 shares its first logo with row 1, so the added logo goes beside it and does not replace
// it.
TEST_F(BrandingWindow, KalmerEditionPutsItsLogoInTheSecondPlace)
{
    window->set_color(7);
    ASSERT_FALSE(image("Image2")->pixmap().isNull());
    EXPECT_EQ(image("Image2")->maximumWidth(), image("Image2")->pixmap().width());
    EXPECT_EQ(image("Image1")->pixmap().width(), 200);
}

// The pictures named by row 8 are not carried, and their null pixmaps must not stop the rest. Its
// colour 0x00482314 reads as red 0x14, green 0x23, blue 0x48.
TEST_F(BrandingWindow, EditionWithoutItsPicturesStillAppliesNamesAndColours)
{
    window->set_color(8);
    EXPECT_EQ(window->prg_name, "Kestrix TD");
    EXPECT_TRUE(image("Image1")->pixmap().isNull());
    EXPECT_TRUE(form_about->Image1->pixmap().isNull());
    EXPECT_EQ(window->cellcolor, QColor(0x14, 0x23, 0x48));
    EXPECT_EQ(background("xlb_sensor_type"), QColor(0x14, 0x23, 0x48));
}

TEST_F(BrandingWindow, OutOfTableNumberBrandsAsRowZero)
{
    window->set_color(12);
    EXPECT_EQ(window->prg_name, "Kestrix TT");
    EXPECT_EQ(window->cellcolor, QColor(0xBA, 0x5B, 0x06));
}

// The controls are found by object name, so they must exist under their names before set_color
// runs. The part after the prefix pairs them: bd_pp_0A, bu_pp_0A and jw_pp_0A belong together. The
// sheet is their parent and deletes them.
TEST_F(BrandingWindow, ParameterButtonsGetTheEditionGlyphsAndJogWheelsItsColour)
{
    auto *sheet = control("TabSheet3");
    auto make = [&](const char *name) {
        auto *b = new QToolButton(sheet);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    QToolButton *bd_pp = make("bd_pp_0A");
    QToolButton *bu_pp = make("bu_pp_0A");
    auto *jw_pp = new QWidget(sheet);
    jw_pp->setObjectName("jw_pp_0A");
    QToolButton *bd_cp = make("bd_cp_F0"); // a calibration parameter without jog wheel
    QToolButton *bu_cp = make("bu_cp_F0");
    QToolButton *orphan_up = make("bu_pp_11"); // no down button: left alone

    window->set_color(1);
    const QImage down = resource_pixmap("bd_qdl").toImage();
    const QImage up = resource_pixmap("bu_qdl").toImage();
    // Images of different formats do not compare equal even with the same pixels, so the icon's
    // image is first brought to the glyph's format.
    for (QToolButton *b : {bd_pp, bd_cp})
        EXPECT_EQ(b->icon().pixmap(16, 16).toImage().convertToFormat(down.format()), down) << b->objectName().toStdString();
    for (QToolButton *b : {bu_pp, bu_cp})
        EXPECT_EQ(b->icon().pixmap(16, 16).toImage().convertToFormat(up.format()), up) << b->objectName().toStdString();
    EXPECT_TRUE(orphan_up->icon().isNull());
    EXPECT_EQ(jw_pp->property("continuous_color").value<QColor>(), QColor(0x00, 0x35, 0x5F));
}

// The parameter pages are built when first used, after the window was
// branded: they take the edition's glyphs and colour then.
TEST_F(BrandingWindow, ParameterPagesBuiltAfterTheBrandingTakeItsGlyphs)
{
    window->set_color(1);
    // Shows that the page did not exist when set_color ran; otherwise the glyphs could have come
    // from that call and the test would prove nothing.
    ASSERT_EQ(control("bd_pp_00"), nullptr);
    auto *pages = control<QTabWidget>("PageControl1");
    // Making the page current builds its controls, so the lookups below must follow it.
    pages->setCurrentWidget(window->ui.TabSheet3);
    auto *down = control<QToolButton>("bd_pp_00");
    auto *up = control<QToolButton>("bu_cp_01");
    ASSERT_TRUE(down && up);
    const QImage down_glyph = resource_pixmap("bd_qdl").toImage();
    const QImage up_glyph = resource_pixmap("bu_qdl").toImage();
    EXPECT_EQ(down->icon().pixmap(16, 16).toImage().convertToFormat(down_glyph.format()), down_glyph);
    EXPECT_EQ(up->icon().pixmap(16, 16).toImage().convertToFormat(up_glyph.format()), up_glyph);
    EXPECT_EQ(control("jw_pp_00")->property("continuous_color").value<QColor>(), QColor(0x00, 0x35, 0x5F));
}

// Here the edition comes from DEFAULT_VENDOR, set before the window is shown, instead of a direct
// set_color call. The caption then also holds "Advanced", which it lacks after set_color(1) alone.
TEST(BrandingCaption, EditionOneShowsNameAdvancedVersionAndTrueWordSize)
{
    TForm1 window;
    Form1 = &window;
    create_station_windows();
    window.DEFAULT_VENDOR = 1;
    window.show();
    QApplication::processEvents();
    // The word size is worked out from the pointer size, independently of WORD_SIZE_TEXT, so a
    // wrong constant would show up.
    const QString expected =
        QString("QDL-Station Advanced V3.11.00") + (sizeof(void *) == 8 ? " (64 bit)" : " (32 bit)");
    EXPECT_EQ(window.windowTitle(), expected);
    EXPECT_FALSE(window.windowTitle().contains("WINE"));
    window.close();
    destroy_station_windows();
    Form1 = nullptr;
}

} // namespace
