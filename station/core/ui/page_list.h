#pragma once

#include <QListWidget>

class QTabWidget;

// A list of a tab widget's pages that stands in for its tab bar: every page
// stays one click away however many there are, where a single row of tabs
// would hide some behind scroll arrows. The entries take the tab texts
// (which language files set) each time the list is shown; choosing an entry
// shows its page, and the list follows the page shown.
class PageList : public QListWidget {
public:
    PageList(QTabWidget *pages, QWidget *parent);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void take_tab_texts();

    QTabWidget *pages_;
};
