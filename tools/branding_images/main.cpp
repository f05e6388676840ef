// Draws the edition pictures: large logos (about box), small logos (main
// window header) and the down/up glyphs of the parameter buttons, and the
// program's icon, as PNG files into the folder given on the command line.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

struct Edition {
    const char *word;  // edition word in the resource names
    const char *title; // text drawn on the logo
    QColor ink;
    bool small_logo;
    bool large_logo;
    bool glyphs;
};

// The word becomes part of the file names and the title is what people see, so the two may differ,
// as for "vq". With these flags a full run writes 24 files: four for each of five editions, two
// for "vrl", one for "kalmer", and the icon.
const Edition editions[] = {
    {"vq", "KESTRIX", QColor(0xBA, 0x5B, 0x06), true, true, true},
    {"qdl", "QDL", QColor(0x00, 0x35, 0x5F), true, true, true},
    {"sentrel", "SENTREL", QColor(0xD0, 0x10, 0x10), true, true, true},
    {"tellwick", "TELLWICK", QColor(0x00, 0x6A, 0x8E), true, true, true},
    {"vrl", "VRL", QColor(0x96, 0x00, 0x2D), true, true, false},
    {"zeph", "ZEPHYR", QColor(0x24, 0x24, 0x24), true, true, true},
    {"kalmer", "KALMER", QColor(0x10, 0x60, 0x20), true, false, false},
};

bool save(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage logo(const Edition &e, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(e.ink, 3));
    // The 3 pixel pen is centred on the outline and reaches 1.5 pixels outwards; the inset of 2
    // keeps the frame from being cut off at the image edge.
    p.drawRoundedRect(QRectF(2, 2, width - 4, height - 4), 6, 6);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Multiplied before dividing, as 11 / 20 alone would be 0 in integers. A height of 48 gives 26
    // pixels and 120 gives 66.
    font.setPixelSize(height * 11 / 20);
    p.setFont(font);
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, QString::fromLatin1(e.title));
    return image;
}

QImage arrow(const Edition &e, bool down)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (down) {
        path.moveTo(2, 5);
        path.lineTo(14, 5);
        path.lineTo(8, 12);
    } else {
        // The down arrow mirrored about the middle of the 16 pixel square: y 5 becomes 11 and 12
        // becomes 4.
        path.moveTo(2, 11);
        path.lineTo(14, 11);
        path.lineTo(8, 4);
    }
    path.closeSubpath();
    p.fillPath(path, e.ink);
    return image;
}

// The program's icon (window and desktop entry): a dial with its needle
// past the middle, the edition-neutral mark of a torque measurement.
QImage program_icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x00, 0x35, 0x5F);
    // The measures below are fractions of the size, so the drawing scales as a whole; at 128 the
    // outer margin of 0.04 is 5.12 pixels.
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);
    const QRectF dial(s * 0.16, s * 0.2, s * 0.68, s * 0.68);
    p.setPen(QPen(Qt::white, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, from three o'clock, with positive angles
    // counter-clockwise. This one starts at the lower left and runs 240 degrees clockwise over the
    // top to the lower right, leaving 120 degrees open at the bottom.
    p.drawArc(dial, 210 * 16, -240 * 16);
    p.setPen(QPen(QColor(0xF0, 0xA0, 0x20), s * 0.07, Qt::SolidLine, Qt::RoundCap));
    // Repaints the last 30 degrees of the scale in amber, so it has to come after the white arc.
    p.drawArc(dial, 0, -30 * 16);
    p.setPen(QPen(Qt::white, s * 0.05, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre = dial.center();
    // y grows downwards, so the negative offset points the needle up and to the right. The hub
    // drawn afterwards covers its inner end.
    p.drawLine(centre, centre + QPointF(s * 0.22, -s * 0.16));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, s * 0.06, s * 0.06);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts and text drawing need a QGuiApplication, even though no window is shown.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: branding_images <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path()))
        return 1;
    // &= does not short-circuit, so one failed picture does not stop the others; the exit code
    // still reports it.
    bool ok = true;
    for (const Edition &e : editions) {
        const QString w = QString::fromLatin1(e.word);
        if (e.small_logo)
            ok &= save(logo(e, 200, 48), out.filePath("logo_" + w + "_200.png"));
        if (e.large_logo)
            ok &= save(logo(e, 545, 120), out.filePath("logo_" + w + "_545.png"));
        if (e.glyphs) {
            ok &= save(arrow(e, true), out.filePath("bd_" + w + ".png"));
            ok &= save(arrow(e, false), out.filePath("bu_" + w + ".png"));
        }
    }
    ok &= save(program_icon(128), out.filePath("brisvane_icon.png"));
    return ok ? 0 : 1;
}
