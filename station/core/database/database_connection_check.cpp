/*
 * Runs one connection test at a time through a Tform_database and reports its outcome by signal.
 * Each test has a run number, so an answer that arrives after abandon is recognised and only
 * disposes of its tester.
 */
#include "core/database/database_connection_check.h"

#include <algorithm>

DatabaseConnectionCheck::DatabaseConnectionCheck(QObject *parent) : QObject(parent) {}

DatabaseConnectionCheck::~DatabaseConnectionCheck() = default;

bool DatabaseConnectionCheck::start(const Target &target)
{
    if (running_)
        return false;
    running_ = true;
    const quint64 run = ++run_;
    if (!tester_)
        tester_ = std::make_unique<Tform_database>();
    Tform_database *tester = tester_.get();
    tester->login_timeout_seconds = login_timeout_seconds;
    tester->init(target.type, target.server, target.port, target.database, target.username, target.password);
    tester->test_connection_later(this, [this, run, tester](bool works, const QString &reason) {
        if (run != run_) {
            retire(tester);
            return;
        }
        // Cleared before the signal, so a directly connected slot can already start the next test.
        running_ = false;
        emit finished(works, reason);
    });
    return true;
}

void DatabaseConnectionCheck::abandon()
{
    if (!running_)
        return;
    ++run_;
    running_ = false;
    // Moving the tester out leaves tester_ null, so the next start creates a fresh one; the
    // pointer held by the callback stays valid.
    abandoned_.push_back(std::move(tester_));
}

void DatabaseConnectionCheck::retire(Tform_database *tester)
{
    const auto it = std::find_if(abandoned_.begin(), abandoned_.end(),
                                 [tester](const auto &kept) { return kept.get() == tester; });
    if (it == abandoned_.end())
        return;
    // Its answer is being delivered from inside it: it goes after that.
    it->release()->deleteLater();
    abandoned_.erase(it);
}
