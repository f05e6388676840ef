#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <vector>

// The long-term result file of one scan code: every raw result dataset with
// its time stamp and valid flag, one per line ("1 <stamp> <frame>", CR LF),
// so that the results of a part come back when its code is scanned again.
class LongTermResultFile {
public:
    // `folder` is the "results" folder; created by every operation.
    explicit LongTermResultFile(QString folder) : folder_(std::move(folder)) {}

    // The machine-wide folder: /var/lib/brisvane/results when /var/lib/brisvane
    // exists and is writable, else the user's data folder.
    static QString machine_results_folder();

    // Empty when the scan code is not a plain file name (nothing is then
    // stored, reloaded, deleted or invalidated).
    QString path_for(const QString &scan_code) const;

    // `valid` is false only for a result whose code did not read; such a
    // result is stored flagged invalid, as the grid shows it. On failure
    // `error` (when given) says why.
    bool store_result_dataset(const QString &scan_code, const QByteArray &frame, double stamp, bool valid = true,
                              QString *error = nullptr) const;

    struct StoredResult {
        QByteArray frame;
        bool valid = true;
        double date_time = 0;
    };
    std::vector<StoredResult> restore_result_datasets(const QString &scan_code) const;

    bool delete_result_file(const QString &scan_code) const;
    bool delete_result_dataset(const QString &scan_code, double stamp) const;
    bool invalidate_result_dataset(const QString &scan_code, double stamp) const;
    // The same for every stamp of a selection, in one rewrite of the file.
    bool delete_result_datasets(const QString &scan_code, const QList<double> &stamps) const;
    bool invalidate_result_datasets(const QString &scan_code, const QList<double> &stamps) const;

private:
    enum class Rewrite { remove, invalidate };
    bool rewrite(const QString &scan_code, const QList<double> &stamps, Rewrite how) const;

    QString folder_;
};
