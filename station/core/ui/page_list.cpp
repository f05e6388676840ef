/*
 * Keeps a list and a tab widget on the same page. Each side's change signal sets the other's
 * index, and the exchange ends by itself because both signals fire only when the index really
 * changes.
 */
#include "core/ui/page_list.h"

#include <QTabBar>
#include <QTabWidget>

PageList::PageList(QTabWidget *pages, QWidget *parent) : QListWidget(parent), pages_(pages)
{
    pages_->tabBar()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    take_tab_texts();
    connect(this, &QListWidget::currentRowChanged, pages_, [this](int row) {
        // Row -1 means no current entry and leaves the page as it is.
        if (row >= 0)
            pages_->setCurrentIndex(row);
    });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { setCurrentRow(index); });
}

void PageList::showEvent(QShowEvent *e)
{
    take_tab_texts();
    QListWidget::showEvent(e);
}

void PageList::take_tab_texts()
{
    // Adds only the entries still lacking, so showing the list again creates no duplicates.
    while (count() < pages_->count())
        addItem(QString());
    for (int i = 0; i < pages_->count(); ++i)
        item(i)->setText(pages_->tabText(i));
    // As wide as the longest text, so no entry is cut.
    setFixedWidth(sizeHintForColumn(0) + 2 * frameWidth() + 8);
    setCurrentRow(pages_->currentIndex());
}
