#pragma once

// Shared by the export window tests: the station with its export dialogs,
// a script that answers the modal windows an export opens, and LibreOffice
// reading what was written.

#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "exports/pdf_queue.h"
#include "exports/ui/export_dialog_parts.h"
#include "app/station_windows.h"
#include "report_test_tools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <deque>
#include <functional>

namespace export_test {

// Answers the modal windows as they come, one step per window, in order.
// Each step runs from the event loop once its window is the active modal one.
class ModalScript {
public:
    using Wants = std::function<bool(QWidget *)>;
    using Step = std::function<void(QWidget *)>;
    ModalScript()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] { next(); });
        poll_.start(5);
    }
    // `step` runs once `window` is the active modal window (and `ready` holds).
    ModalScript &then(QWidget *window, Step step, std::function<bool()> ready = {})
    {
        steps_.push_back({[window, ready](QWidget *w) { return w == window && (!ready || ready()); }, std::move(step)});
        return *this;
    }
    // A message box: its text is kept, `button` pressed.
    ModalScript &box(QMessageBox::StandardButton button)
    {
        steps_.push_back({[](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; },
                          [this, button](QWidget *w) {
                              auto *b = static_cast<QMessageBox *>(w);
                              texts << b->text();
                              // Another box than the one expected: its text
                              // tells, and it is closed so the script goes on.
                              if (QAbstractButton *pressed = b->button(button))
                                  pressed->click();
                              else
                                  b->done(0);
                          }});
        return *this;
    }
    // A file dialog: `path` chosen (an empty path cancels it).
    ModalScript &file(const QString &path, QStringList *suffixes = nullptr)
    {
        steps_.push_back({[](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; },
                          [path, suffixes](QWidget *w) {
                              auto *d = static_cast<QFileDialog *>(w);
                              if (suffixes)
                                  *suffixes << d->defaultSuffix();
                              if (path.isEmpty()) {
                                  d->reject();
                                  return;
                              }
                              // Typed into the name field, as an operator would.
                              if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                                  name->setText(path);
                              else
                                  d->selectFile(path);
                              static_cast<QDialog *>(d)->accept();
                          }});
        return *this;
    }
    bool done() const { return steps_.empty() && !running_; }
    QStringList texts;

private:
    void next()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (running_ || steps_.empty() || !w || !w->isVisible() || w == last_ || !steps_.front().first(w))
            return;
        last_ = w;
        Step step = std::move(steps_.front().second);
        steps_.pop_front();
        running_ = true;
        // A step may open the next modal window; the poll goes on meanwhile.
        QTimer::singleShot(0, [this, step, w] {
            running_ = false;
            step(w);
        });
    }
    QTimer poll_;
    std::deque<std::pair<Wants, Step>> steps_;
    QPointer<QWidget> last_;
    bool running_ = false;
};

// The export settings of a station window in these tests: a private folder
// for workbooks and scan templates, no questions, no PDF; opening a file
// with the system records the path and succeeds unless told otherwise.
class StationExports {
public:
    void prepare_exports(TForm1 &station)
    {
        QDir().mkpath(folder);
        station.settings.bc_excel_path = folder;
        station.settings.bc_template_path = folder + "/scan-templates";
        QDir().mkpath(station.settings.bc_template_path);
        station.settings.excel_ask = 0;
        station.settings.pdf_ask = 0;
        station.settings.pdf_create = 0;
        // PDFs come from the stand-in office program found on the search
        // path, as LibreOffice would be; a test that wants LibreOffice
        // itself names it as the queue's program.
        brisvane_test::use_office_stand_in();
        station_pdf_queue().program.clear();
        // LibreOffice shares the machine with other test programs here.
        station_pdf_queue().time_limit = std::chrono::seconds(170);
        export_dialog::open_with_system = [this](const QString &path) {
            opened << path;
            return open_succeeds;
        };
    }
    // Waits for the PDFs still being made and closes the notice of an
    // opened file, before the station's windows go.
    void finish_exports()
    {
        ASSERT_TRUE(brisvane_test::wait_until([] { return station_pdf_queue().pending() == 0; }, std::chrono::seconds(120)));
        if (QWidget *n = export_dialog::open_notice())
            n->close();
        QApplication::processEvents();
    }
    QStringList files(const QString &pattern) const { return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name); }
    QString notice_text() const
    {
        auto *box = qobject_cast<QMessageBox *>(export_dialog::open_notice());
        return box ? box->text() : QString();
    }

    QString folder = brisvane_test::test_home() + "/exports-" + QString::number(++counter);
    static inline int counter = 0;
    QStringList opened;
    bool open_succeeds = true;
};

// The station with its windows, as the program creates them, and the export
// settings above.
class StationWithExports : public ::testing::Test, public StationExports {
public:
    void SetUp() override
    {
        Messages.assign_defaults();
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        create_station_windows();
        prepare_exports(*window);
    }
    void TearDown() override
    {
        finish_exports();
        destroy_station_windows();
        Form1 = nullptr;
        window.reset();
    }

    std::unique_ptr<TForm1> window;
};

// LibreOffice's CSV of each workbook (its first sheet), by file name.
inline std::map<QString, QList<QStringList>> csv_of(const QStringList &workbooks)
{
    std::map<QString, QList<QStringList>> out;
    const QString dir = report_test::scratch(QStringLiteral("csv-%1").arg(QDateTime::currentMSecsSinceEpoch()));
    if (!report_test::office_convert(workbooks, QStringLiteral("csv"), dir))
        return out;
    for (const QString &w : workbooks)
        out[QFileInfo(w).fileName()] = report_test::read_csv(dir + "/" + QFileInfo(w).completeBaseName() + ".csv");
    return out;
}

// A copy of the template `from` at `to` in which the tag "<#tag>" reads
// "<#replacement>": a template whose tag names nothing, say.
inline bool template_with_tag_renamed(const QString &from, const QString &to, const QString &tag,
                                      const QString &replacement)
{
    QProcess p;
    p.start(report_test::python(),
            {"-c",
             "import sys,zipfile\n"
             "src,dst,old,new=sys.argv[1:5]\n"
             "zin=zipfile.ZipFile(src)\n"
             "with zipfile.ZipFile(dst,'w',zipfile.ZIP_DEFLATED) as zout:\n"
             "    for i in zin.infolist():\n"
             "        data=zin.read(i.filename)\n"
             "        if i.filename.endswith('.xml'):\n"
             "            data=data.replace(('&lt;#'+old+'&gt;').encode(),('&lt;#'+new+'&gt;').encode())\n"
             "        zout.writestr(i,data)\n",
             from, to, tag, replacement});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline QString at(const QList<QStringList> &csv, int row, int column)
{
    if (row < 1 || row > csv.size() || column < 1 || column > csv[row - 1].size())
        return QStringLiteral("<missing>");
    return csv[row - 1][column - 1];
}

} // namespace export_test
