#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

// A prepared statement on the ODBC handle of an open QODBC connection whose
// parameters are all bound as texts (SQL_C_WCHAR, exact length). Prepared
// once, it runs any number of times; rows go to the server as one array of
// parameter sets per call, so that a batch costs one exchange, not one a row.
//
// QtSql's own binding of texts adds the terminating zero to the length on
// some Qt versions, and drivers then store it as part of the value (a date
// "2024-03-05\0" is refused); binding here keeps every text as it is.
class OdbcStatement {
public:
    // `db` must be an open QODBC connection; it must stay open while this
    // statement lives.
    OdbcStatement(const QSqlDatabase &db, const QString &statement);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement &) = delete;
    OdbcStatement &operator=(const OdbcStatement &) = delete;

    // Runs the statement with one text per parameter; false with error().
    bool execute(const QStringList &values);
    // Runs it once for each of the first `count` rows, in order, all in one
    // call; false with error() when any row failed (which rows were taken
    // is then unknown: run it in a transaction that is rolled back).
    bool execute_rows(const std::vector<QStringList> &rows, size_t count);
    QString error() const { return error_; }
    // The SQLSTATE of the last error ("22001": a text too long for its column).
    QString state() const { return state_; }
    // The server refused the values themselves (a data exception or a broken
    // constraint): sent again, the same row fails again.
    bool values_refused() const { return state_.startsWith(QLatin1String("22")) || state_.startsWith(QLatin1String("23")); }

private:
    void take_error(short handle_type, void *handle, const char *what);

    void *statement_ = nullptr;
    // The parameter arrays, kept between calls so that their memory is reused.
    std::vector<std::vector<char16_t>> columns_;
    std::vector<std::vector<long>> lengths_;
    std::vector<unsigned short> statuses_;
    unsigned long processed_ = 0;
    QString error_;
    QString state_;
};
