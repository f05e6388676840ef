/*
 * Applies an edition's texts, colours and pictures to the main window, the about box and the
 * parameter buttons. set_color looks the edition up, stores what later steps need in members, then
 * paints the header and calls brand_parameter_buttons. Header labels and pictures come from
 * build_branding_controls, and set_color skips those that do not exist, so it has to run after
 * that method to reach them.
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
#include <QBoxLayout>
#include <QGridLayout>
#include <QHash>
#include <QLinearGradient>
#include <array>

namespace {

// One row describes a caption and its value label. The pointers to members let a single table
// serve both build_branding_controls, which fills the ui fields, and set_color, which colours the
// labels through the same fields.
struct SensorDataLabel {
    const char *caption_name;
    const char *caption;
    const char *value_name;
    QLabel *MainWindowControls::*caption_label;
    QLabel *MainWindowControls::*value_label;
};

// The sensor data block of the header: caption labels and their value labels.
constexpr std::array<SensorDataLabel, 4> sensor_data_labels{{
    {"Label26", "Sensor type:", "xlb_sensor_type", &MainWindowControls::Label26, &MainWindowControls::xlb_sensor_type},
    {"Label32", "Serial No.:", "xlb_serial", &MainWindowControls::Label32, &MainWindowControls::xlb_serial},
    {"Label34", "Torque Range:", "xlb_torque_range", &MainWindowControls::Label34,
     &MainWindowControls::xlb_torque_range},
    {"xlb_result_comment", "Scan Code:", "xlb_scancode", &MainWindowControls::xlb_result_comment,
     &MainWindowControls::xlb_scancode},
}};

// Loads a picture resource into an image control and shows it. A name the
// program does not carry loads nothing and leaves the control as it was.
bool load_picture(PictureBox *image, const QString &resource)
{
    if (!image)
        return false;
    const QPixmap picture = resource_pixmap(resource);
    if (picture.isNull())
        return false;
    image->setPixmap(picture);
    image->setVisible(true);
    return true;
}

// Fixes the width to that of the loaded picture; an image without a picture keeps its width.
void fit_width_to_picture(PictureBox *image)
{
    if (image && !image->pixmap().isNull())
        image->setFixedWidth(image->pixmap().width());
}

void set_background(QWidget *w, const QColor &background)
{
    // Changes a copy of the widget's current palette, so the other roles, such as a text colour
    // set earlier, survive.
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    w->setPalette(p);
    // A child widget paints its Window colour only with this flag on; otherwise the parent shows
    // through.
    w->setAutoFillBackground(true);
}

void set_text_color(QWidget *w, const QColor &text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

// The header panel's gradient runs from top (col) to bottom (tocol).
void set_gradient(QWidget *panel, const QColor &from, const QColor &to)
{
    // In ObjectBoundingMode coordinates are fractions of the panel, so (0,0) to (0,1) spans its
    // full height and follows a resize.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QPalette p = panel->palette();
    p.setBrush(QPalette::Window, QBrush(gradient));
    panel->setPalette(p);
    panel->setAutoFillBackground(true);
}

// Takes null as well: qobject_cast then yields null and nothing is set, so a failed lookup can be
// passed straight in. An empty glyph leaves the present icon.
void set_glyph(QWidget *button, const QPixmap &glyph)
{
    if (auto *b = qobject_cast<QAbstractButton *>(button); b && !glyph.isNull())
        b->setIcon(QIcon(glyph));
}

} // namespace

void TForm1::build_branding_controls()
{
    QWidget *panel7 = ui.Panel7;
    auto *row = panel7 ? qobject_cast<QBoxLayout *>(panel7->layout()) : nullptr;
    // Without a box layout on Panel7 there is nowhere to add the controls, so none are created.
    if (!row)
        return;
    // The first label stands for the whole block: once it exists, a further call does not build
    // the block again.
    if (!ui.xlb_sensor_type) {
        auto *block = new QWidget(panel7);
        auto *grid = new QGridLayout(block);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(2);
        for (size_t i = 0; i < sensor_data_labels.size(); ++i) {
            const SensorDataLabel &d = sensor_data_labels[i];
            auto *caption = new QLabel(QString::fromLatin1(d.caption), block);
            caption->setObjectName(QString::fromLatin1(d.caption_name));
            auto *value = new QLabel(block);
            value->setObjectName(QString::fromLatin1(d.value_name));
            value->setMinimumWidth(150);
            ui.*d.caption_label = caption;
            ui.*d.value_label = value;
            // Fills two rows column by column: entries 0 and 1 land in rows 0 and 1 of column 0,
            // entries 2 and 3 in the same rows of column 2. Each value label takes the column
            // right of its caption.
            const int r = int(i % 2), c = int(i / 2) * 2;
            grid->addWidget(caption, r, c);
            grid->addWidget(value, r, c + 1);
        }
        row->addWidget(block);
    }
    // Image2 (a customer's logo, or the second logo of an edition) sits left
    // of the edition logo Image1.
    for (auto [image, name] : {std::pair{&MainWindowControls::Image2, "Image2"}, std::pair{&MainWindowControls::Image1, "Image1"}}) {
        if (ui.*image)
            continue;
        ui.*image = new PictureBox(QString::fromLatin1(name), panel7);
        row->addWidget(ui.*image);
    }
}

void TForm1::brand_about_window(Tform_about &about) const
{
    // A negative number means no branded edition has been set, so the box keeps its own logo and
    // lines. Texts and colours have separate edition numbers because an unbranded edition changes
    // only the colours.
    if (about_edition_ >= 0) {
        const EditionBranding &edition = edition_branding(about_edition_);
        if (edition.logos_hidden)
            about.Image1->setVisible(false);
        else
            load_picture(about.Image1, edition.about_logo);
        // edition_lines must hold at least as many labels as the edition has lines.
        for (size_t i = 0; i < edition.about_lines.size(); ++i)
            about.edition_lines[i]->setText(edition.about_lines[i]);
    }
    about.program_name = prg_name;
    if (about_colour_edition_ >= 0) {
        const EditionBranding &edition = edition_branding(about_colour_edition_);
        set_background(&about, to_qcolor(edition.col));
        // The about lines stay readable on the edition's background.
        for (QLabel *line : about.findChildren<QLabel *>())
            set_text_color(line, to_qcolor(edition.fontcol2));
    }
}

void TForm1::set_color(int vendor)
{
    const EditionBranding &edition = edition_branding(vendor);
    const QColor col = to_qcolor(edition.col);
    const QColor tocol = to_qcolor(edition.tocol);
    const QColor fontcol = to_qcolor(edition.fontcol);
    const QColor fontcol2 = to_qcolor(edition.fontcol2);
    PictureBox *image1 = ui.Image1;
    PictureBox *image2 = ui.Image2;

    // The about box, built on first use, takes the branding then.
    if (edition.branded)
        about_edition_ = vendor;
    about_colour_edition_ = vendor;

    // An unbranded edition skips this block: program name, button pictures, cell colours and logos
    // stay as they were, and only the header and wheel colours below change.
    if (edition.branded) {
        prg_name = edition.prg_name;
        advanced_string = edition.advanced_string;
        bd_resource = edition.bd_resource;
        bu_resource = edition.bu_resource;
        cellcolor = to_qcolor(edition.cellcolor);
        cellfontcolor = to_qcolor(edition.cellfontcolor);
        if (edition.logos_hidden) {
            if (image1)
                image1->setVisible(false);
        } else {
            load_picture(image1, edition.main_logo);
            // Replaces a customer logo that start-up may have put there.
            if (!edition.second_logo.isEmpty() && load_picture(image2, edition.second_logo))
                fit_width_to_picture(image2);
        }
    }
    // Outside the branded block, so a picture already in Image1 gets its width for an unbranded
    // edition too.
    fit_width_to_picture(image1);
    // A box that already exists is branded now; this needs the edition numbers and prg_name set
    // above.
    if (Tform_about *about = form_about.built())
        brand_about_window(*about);

    // Replaced by the full caption once the settings have been read.
    setWindowTitle(prg_name + " " + PRG_VERSION + WORD_SIZE_TEXT);

    set_gradient(ui.Panel7, col, tocol);
    for (const SensorDataLabel &d : sensor_data_labels) {
        if (QLabel *value = ui.*d.value_label) {
            set_background(value, col);
            set_text_color(value, fontcol2);
        }
        if (QLabel *caption = ui.*d.caption_label)
            set_text_color(caption, fontcol);
    }

    // Must be stored before the next call, which copies it to the jog wheels.
    wheel_colour = col;
    brand_parameter_buttons();
}

void TForm1::brand_parameter_buttons()
{
    // Parameter buttons: one pass over the window instead of 1,536 searches.
    QHash<QString, QWidget *> parameter_controls;
    for (QWidget *w : findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // Eight characters is the exact length of a name such as bd_pp_0A: prefix, table and two
        // hex digits, joined by underscores.
        if (name.size() == 8 && (name.startsWith("bd_") || name.startsWith("bu_") || name.startsWith("jw_")))
            parameter_controls.insert(name, w);
    }
    if (parameter_controls.isEmpty())
        return;
    // Loaded once and shared by all buttons of the pass.
    const QPixmap down = resource_pixmap(bd_resource);
    const QPixmap up = resource_pixmap(bu_resource);
    for (const char *table : {"pp", "cp"}) {
        for (int i = 0; i <= 255; ++i) {
            // Object names use two upper-case hex digits: 10 becomes "a", then "A", then "0A",
            // which gives the suffix _pp_0A and the key bd_pp_0A.
            const QString hex = QString::number(i, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            const QString suffix = QStringLiteral("_%1_%2").arg(QString::fromLatin1(table), hex);
            QWidget *bd = parameter_controls.value("bd" + suffix);
            // The bd button decides for the whole group: without it, the bu and jw controls of
            // that number are not looked up.
            if (!bd)
                continue;
            set_glyph(bd, down);
            set_glyph(parameter_controls.value("bu" + suffix), up);
            // The jog wheel's continuous-mode colour, read through this property.
            if (QWidget *jw = parameter_controls.value("jw" + suffix))
                jw->setProperty("continuous_color", wheel_colour);
        }
    }
}
