/*
 * Walks a widget tree and compares the width each caption needs with the width its control has
 * now. Each kind of control adds its own allowance for frame, indicator or icon to the measured
 * text, and check() writes a line only when the sum is too large. Sizes are read as they stand, so
 * the layout must be applied before the call.
 */
#include "support/caption_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QRegularExpression>
#include <QTextDocument>

namespace brisvane_test {

namespace {

// The widest line of a caption, "&" mnemonics removed.
int text_width(const QFontMetrics &fm, QString text)
{
    // Removes an ampersand unless another one follows. Of a doubled "&&" the first stays and the
    // second goes, so "A && B" is measured as "A & B", as it is drawn.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int widest = 0;
    for (const QString &line : text.split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

QString name_of(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

void check(QStringList &out, const QWidget *w, const QString &text, int needed, int has)
{
    if (needed > has)
        out << QStringLiteral("%1: \"%2\" needs %3 px, has %4 px").arg(name_of(w), text).arg(needed).arg(has);
}

} // namespace

QStringList clipped_captions(QWidget *root)
{
    QStringList out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren() returns descendants only, so the root is added by hand.
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        // isVisibleTo() tells whether the widget would show if the root did, which also works for
        // a window that was never shown. The root is exempt, since it may be hidden itself.
        if (w != root && !w->isVisibleTo(root))
            continue;
        const QFontMetrics fm(w->font());
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (b->text().isEmpty())
                continue;
            int chrome = 8; // frame and a little air on either side
            if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) {
                QStyleOptionButton opt;
                opt.initFrom(b);
                const bool box = qobject_cast<QCheckBox *>(b) != nullptr;
                // The indicator and the gap to its text replace the 8 pixels of a push button.
                // Both come from the style, so the result follows the style in use.
                chrome = b->style()->pixelMetric(box ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                                 &opt, b) +
                         b->style()->pixelMetric(box ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                                 &opt, b);
            }
            if (!b->icon().isNull())
                chrome += b->iconSize().width() + 4;
            check(out, b, b->text(), text_width(fm, b->text()) + chrome, b->width());
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            // A wrapped label can use further lines, so its width alone proves nothing.
            if (l->text().isEmpty() || l->wordWrap() || l->hasScaledContents())
                continue;
            int needed = 0;
            // Font metrics would count tags as text, so rich text is laid out in a document first.
            if (Qt::mightBeRichText(l->text())) {
                QTextDocument doc;
                doc.setDefaultFont(l->font());
                doc.setHtml(l->text());
                needed = int(doc.idealWidth()) - 8; // the document's own margins
            } else {
                needed = text_width(fm, l->text());
            }
            // The indent is -1 when unset, and max() keeps that from shortening the needed width.
            // contentsRect() already leaves out the frame.
            check(out, l, l->text(), needed + 2 * l->margin() + std::max(0, l->indent()),
                  l->contentsRect().width());
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            if (!g->title().isEmpty())
                check(out, g, g->title(), text_width(fm, g->title()) + 12, g->width());
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    check(out, t, t->tabText(i), text_width(fm, t->tabText(i)) + 8, t->tabRect(i).width());
        } else if (auto *h = qobject_cast<QHeaderView *>(w)) {
            if (!h->model())
                continue;
            const QFontMetrics hfm(h->font());
            // The index is the logical one in all these calls, so a moved section is still
            // compared with its own text.
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i) || h->sectionSize(i) <= 0)
                    continue;
                const QString text = h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString();
                if (!text.isEmpty())
                    check(out, h, text, text_width(hfm, text) + 6, h->sectionSize(i));
            }
        }
    }
    return out;
}

} // namespace brisvane_test
