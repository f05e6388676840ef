#pragma once

#include "core/database/results_database.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

// The database page's "Test Connection" as an action that returns at once:
// the login and "select 1;" run on a thread of their own, bounded by the
// login time-out, and the outcome comes as `finished`, with the driver's
// reason when the test failed. A writer of its own, so the station's results
// keep going where the stored settings say.
class DatabaseConnectionCheck : public QObject {
    Q_OBJECT
public:
    struct Target {
        int type = 0; // 0 MySQL, 1 SQL Server
        QString server;
        int port = 0;
        QString database;
        QString username;
        QString password;
    };

    explicit DatabaseConnectionCheck(QObject *parent = nullptr);
    // Waits for a test still running (at most the login time-out); its
    // outcome is not told.
    ~DatabaseConnectionCheck() override;

    // How long the login may take, in seconds.
    int login_timeout_seconds = 3;

    // Starts a test of `target`; false (and nothing started) while one runs.
    bool start(const Target &target);
    bool running() const { return running_; }
    // The running test's outcome is not told (the dialog that asked is
    // gone); its thread ends with the login time-out.
    void abandon();

signals:
    void finished(bool works, const QString &reason);

private:
    void retire(Tform_database *tester);

    std::unique_ptr<Tform_database> tester_;
    // Testers of abandoned tests, kept until their login gives up, so that
    // a new test never waits for an old one.
    std::vector<std::unique_ptr<Tform_database>> abandoned_;
    bool running_ = false;
    quint64 run_ = 0; // tells an abandoned test's late answer from the current one
};
