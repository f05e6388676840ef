#pragma once

#include "exports/report/report.h"
#include "exports/report/report_table.h"
#include "exports/results/results_export_rows.h"
#include "exports/ui/export_sources.h"
#include "parameters/ui/station_dialog.h"

#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;

// The results export: the rows of the results grid into a spreadsheet made
// from a template, optionally a PDF beside it. Interactive through this
// dialog, or without questions (export cycles, other programs) through
// export_automatically(), which shows no window. It reads the settings, the
// results and the main window's texts through `sources`.
class Tform_export : public StationDialog {
    Q_OBJECT
public:
    explicit Tform_export(const ExportSources &sources, QWidget *parent = nullptr);
    ~Tform_export() override;

    // Set by btnexportClick before every export.
    bool autosave = false;     // no questions: the automatic paths
    bool fix_template = false; // the station's fixed template

    // Folder of the templates the dialog lists ("templates" beside the program).
    QString templates_folder;

    QLabel *Label1 = nullptr;
    QComboBox *xComboBoxTemplate = nullptr;
    QPushButton *xButton1 = nullptr;
    QCheckBox *cb_invalidated = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button2 = nullptr;
    QFileDialog *OpenDialogTemplate = nullptr;
    QFileDialog *SaveDialogExcel = nullptr;

    void FormShow();
    void Button2Click();
    void Button3Click();
    void xButton1Click();

    // The export steps: rows from the grid and a fresh report; the rows and
    // named values handed to the report; the questions and the PDF after an
    // interactive export.
    bool CreateList();
    bool PrepareValues();
    void AskForFiles(const QString &file_name);

    // The automatic export (autosave): fills the fixed or the scan code's
    // template into a new file in the export folder and queues its PDF. No
    // window and no question; a failure gives one notice that does not wait.
    // True when a workbook was written.
    bool export_automatically();

    // Workbooks written since the last show (an export cycle clears the
    // grid only after one was written).
    int written_since_show() const { return written_; }
    const QString &last_written() const { return last_written_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool fill_into(const QString &template_path, const QString &output_path);
    void barcode_mode_export();
    void store_template_list();

    ExportSources sources_;
    std::unique_ptr<report::Report> report1;
    ResultsExportRows rows_;
    std::unique_ptr<report::RowObjectTable<ResultsExportRow>> table_;
    QString error_;
    int list_failure_message_ = 9;
    int written_ = 0;
    QString last_written_;
};
