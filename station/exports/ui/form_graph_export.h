#pragma once

#include "exports/graph/graph_export_rows.h"
#include "exports/report/report.h"
#include "exports/report/report_table.h"
#include "exports/ui/export_sources.h"
#include "parameters/ui/station_dialog.h"

#include <QString>
#include <memory>

class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;

// The graph export: the curve on the chart, or the up to 20 curves of the
// curve export set, one row per sample, into a spreadsheet template; a PDF
// beside it when configured. The caller sets fix_template and
// export_multiple and shows the dialog; with a fixed template (after each
// result) export_unattended() does the same without a window. It reads the
// settings, the curves and the main window's texts through `sources`.
class TForm_graph_export : public StationDialog {
    Q_OBJECT
public:
    explicit TForm_graph_export(const ExportSources &sources, QWidget *parent = nullptr);
    ~TForm_graph_export() override;

    bool export_multiple = false; // the curve export set instead of the chart
    QString fix_template;         // a fixed template: export at once, no questions

    // Folder of the templates the dialog lists ("graph_templates" beside the program).
    QString templates_folder;

    QLabel *Label1 = nullptr;
    QComboBox *xComboBoxTemplate = nullptr;
    QPushButton *xButton1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QFileDialog *OpenDialogTemplate = nullptr;
    QFileDialog *SaveDialogExcel = nullptr;

    void FormShow();
    void Button2Click();
    void Button3Click();
    void xButton1Click();
    void FormClose();

    // The export after a result with the fixed template: rows from the
    // chart, the file in the export folder under a name of its own, the PDF
    // queued. No window and no question; a failure gives one notice that
    // does not wait. True when a workbook was written.
    bool export_unattended();

    const QString &last_written() const { return last_written_; }
    int rows() const { return int(rows_.size()); }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void done(int r) override;

private:
    enum class Built { rows, refused };
    Built build_rows();
    bool run_report(const QString &template_path, const QString &output_path, QString &error);
    QString automatic_output_path() const;
    void show_banner();
    void close_banner();
    void store_template_list();

    ExportSources sources_;
    std::unique_ptr<report::Report> report1;
    std::vector<GraphExportRow> rows_;
    std::unique_ptr<report::RowObjectTable<GraphExportRow>> table_;
    QString unit_string_;
    QString ext_unit_string_; // the unit of the external cells, as unit_string_ of the torque cells
    QString last_written_;
};
