/*
 * Builds three Qt windows with known object names and captions, so that tests can compare whole
 * lines and restored texts exactly. Widgets need a running QApplication, so one must exist before
 * this is constructed. The struct owns the three windows, and everything inside them belongs to
 * its Qt parent. Callers may therefore keep the raw pointers only as long as the struct lives.
 */
#pragma once

#include "core/ui/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// A small fixed set of station windows, built in a fixed order, for the
// language-file tests: a main window "Form1", the about box and the scan box.
struct LanguageTestWindows {
    std::unique_ptr<QMainWindow> main;
    std::unique_ptr<QDialog> about;
    std::unique_ptr<QDialog> scan;

    // Passes the extra arguments before the parent, as Qt's widget constructors expect:
    // add<QLabel>(panel, "lb_status", "Status") runs new QLabel("Status", panel). With no extra
    // arguments only the parent is passed.
    template <typename W, typename... A>
    static W *add(QWidget *parent, const char *name, A &&...args)
    {
        auto *w = new W(std::forward<A>(args)..., parent);
        w->setObjectName(QString::fromLatin1(name));
        // Only a layout that already exists is used, which is why the constructor installs a
        // QVBoxLayout on each container before adding to it. Without one the widget is still a
        // child, but nothing places it.
        if (parent && parent->layout())
            parent->layout()->addWidget(w);
        return w;
    }

    LanguageTestWindows()
    {
        // Created in an order other than the station's, which the master
        // file must not follow.
        scan = std::make_unique<QDialog>();
        scan->setObjectName("Form_scan");
        scan->setWindowTitle("Scan");
        new QVBoxLayout(scan.get());
        add<QLabel>(scan.get(), "lb_scan", "Scan code:");

        main = std::make_unique<QMainWindow>();
        main->setObjectName("Form1");
        main->setWindowTitle("Brisvane");
        QMenu *file = main->menuBar()->addMenu("&File");
        file->setObjectName("File1");
        file->addAction("Settings")->setObjectName("Settings1");
        file->addSeparator();
        file->addAction("Hidden")->setObjectName("xHidden1");
        file->addAction("Exit")->setObjectName("Exit1");

        auto *panel = new QWidget(main.get());
        panel->setObjectName("Panel7");
        new QVBoxLayout(panel);
        add<QLabel>(panel, "lb_status", "Status");
        // This label and the next two cover different name prefixes. A small x and a capital X are
        // both present, so a rule on the first letter is tested for case as well.
        add<QLabel>(panel, "lu_pp_0A", "Nm");
        add<QLabel>(panel, "xlabel", "not for translators");
        add<QLabel>(panel, "XCapital", "X upper");
        add<QPushButton>(panel, "BtnConnect", "Connect");
        add<QToolButton>(panel, "btnzero")->setText("Zero");
        add<QCheckBox>(panel, "cb_check", "Check");
        auto *box = add<QGroupBox>(panel, "gb_box", "Box");
        // The group box gets its own layout and label so that captions below the first level are
        // covered too.
        new QVBoxLayout(box);
        add<QLabel>(box, "lb_inner", "Inner");
        auto *group = add<RadioGroup>(panel, "rg_connection", "Connection");
        group->add_item("USB");
        group->add_item("Ethernet");
        add<QComboBox>(panel, "cb_unit")->addItems({"Nm", "cNm", "kNm"});
        // Deliberately left without items: its line in a master file has an empty text, and a test
        // relies on that line failing to load once it carries a variant mark.
        add<QComboBox>(panel, "cb_empty");
        auto *tabs = add<QTabWidget>(panel, "PageControl1");
        auto *sheet1 = new QWidget(tabs);
        sheet1->setObjectName("TabSheet1");
        tabs->addTab(sheet1, "Graph");
        auto *sheet2 = new QWidget(tabs);
        sheet2->setObjectName("TabSheet2");
        // The caption is stored with the tab, not in the page widget, so it has to be read and set
        // through the QTabWidget.
        tabs->addTab(sheet2, "Results");
        new QVBoxLayout(sheet2);
        add<QLabel>(sheet2, "lb_on_tab", "On tab");
        add<QLineEdit>(panel, "ed_value");
        add<QListWidget>(panel, "clb_values")->addItems({"Peak", "Min", "Avg"});
        add<QLabel>(panel, "lb_kind", "Kind");
        add<QLabel>(panel, "lb_other", "Other");
        add<QLabel>(panel, "lb_long", "Long");
        main->setCentralWidget(panel);
        auto *bar = new QStatusBar(main.get());
        bar->setObjectName("StatusBar1");
        auto *status_panel = new QLabel("panel 0", bar);
        // The status bar and its panel are named, so a test can tell whether they are left out on
        // purpose and not for want of a name.
        status_panel->setObjectName("StatusBar1_Panel0");
        bar->addWidget(status_panel);
        main->setStatusBar(bar);

        about = std::make_unique<QDialog>();
        about->setObjectName("form_about");
        about->setWindowTitle(QString::fromUtf8("\xC3\x9C") + "ber");
        new QVBoxLayout(about.get());
        add<QLabel>(about.get(), "Label1", "Brisvane V3.11.00");
        add<QPushButton>(about.get(), "Button1", "OK");
    }

    // Main, about, scan: a fixed order that does not depend on the order of construction.
    QList<QWidget *> forms() const { return {main.get(), about.get(), scan.get()}; }

    // Searches at any depth, but only below the main window. A name from the about or scan box
    // gives null, as does a widget of another type.
    template <typename W>
    W *find(const char *name) const
    {
        return main->findChild<W *>(QString::fromLatin1(name));
    }
};
