/*
 * Prepares a statement on a raw ODBC handle borrowed from an open connection and runs it with
 * whole arrays of text parameters. The constructor allocates and prepares; each run then checks
 * the rows, lays them out in member arrays, binds those and executes once. The driver reads and
 * writes these arrays through pointers during the execution, so they must not move between binding
 * and executing. Failures end in error_ and state_, which a later success does not clear: they
 * count only after a false return.
 */
#include "core/database/odbc_statement.h"

#include <QSqlDriver>
#include <QVariant>
#include <sql.h>
#include <sqlext.h>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters are UTF-16 here");

// A failure shows only in error(), to be checked after construction. statement_ then stays null,
// so later runs return false with this first error kept.
OdbcStatement::OdbcStatement(const QSqlDatabase &db, const QString &statement)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // QODBC hands out its connection handle as a QVariant holding a void*.
    if (!db.isOpen() || !handle.isValid() || handle.metaType() != QMetaType::fromType<void *>()) {
        error_ = QStringLiteral("no open ODBC connection");
        return;
    }
    auto dbc = *static_cast<const SQLHANDLE *>(handle.data());
    SQLHANDLE stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
        take_error(SQL_HANDLE_DBC, dbc, "allocating a statement");
        return;
    }
    statement_ = stmt;
    std::u16string text = statement.toStdU16String();
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size())))) {
        // The reason is read before the handle is freed, since the diagnostics go with it.
        take_error(SQL_HANDLE_STMT, stmt, "preparing");
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        statement_ = nullptr;
    }
}

OdbcStatement::~OdbcStatement()
{
    if (statement_)
        SQLFreeHandle(SQL_HANDLE_STMT, statement_);
}

void OdbcStatement::take_error(short handle_type, void *handle, const char *what)
{
    SQLWCHAR state[6] = {};
    SQLWCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    QString text = QString::fromLatin1(what);
    state_.clear();
    if (SQL_SUCCEEDED(SQLGetDiagRecW(handle_type, handle, 1, state, &native, message,
                                     SQLSMALLINT(std::size(message)), &length))) {
        // The driver reports the full length even when it cut the message: of 1500 characters, the
        // 1023 that fit before the terminator are taken.
        text += QStringLiteral(": ") +
                QString::fromUtf16(reinterpret_cast<const char16_t *>(message),
                                   std::min<qsizetype>(length, qsizetype(std::size(message)) - 1));
        state_ = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
    }
    error_ = text;
}

bool OdbcStatement::execute(const QStringList &values) { return execute_rows({values}, 1); }

bool OdbcStatement::execute_rows(const std::vector<QStringList> &rows, size_t count)
{
    static_assert(sizeof(SQLLEN) == sizeof(long) && sizeof(SQLULEN) == sizeof(unsigned long)
                  && sizeof(SQLUSMALLINT) == sizeof(unsigned short));
    if (!statement_)
        return false;
    count = std::min(count, rows.size());
    if (count == 0)
        return true;
    SQLHANDLE stmt = statement_;
    const size_t params = size_t(rows.front().size());
    // The filling below indexes every row up to params, so a shorter row would be read past its
    // end.
    for (size_t r = 1; r < count; ++r)
        if (size_t(rows[r].size()) != params) {
            error_ = QStringLiteral("binding: rows of unequal length");
            state_.clear();
            return false;
        }

    // Column-wise arrays: each parameter's texts side by side in one buffer
    // as wide as its longest text, with each text's length beside it.
    columns_.resize(params);
    lengths_.resize(params);
    statuses_.assign(count, 0);
    // Drops the previous call's bindings, whose buffers may be resized below.
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    processed_ = 0;
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, SQLPOINTER(SQL_PARAM_BIND_BY_COLUMN), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(count), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, statuses_.data(), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed_, 0))) {
        take_error(SQL_HANDLE_STMT, stmt, "setting up the parameters");
        return false;
    }
    for (size_t p = 0; p < params; ++p) {
        // At least 1, so that a column of only empty texts still has a valid size.
        size_t width = 1;
        for (size_t r = 0; r < count; ++r)
            width = std::max(width, size_t(rows[r][qsizetype(p)].size()));
        std::vector<char16_t> &column = columns_[p];
        std::vector<long> &lengths = lengths_[p];
        column.resize(width * count);
        lengths.resize(count);
        for (size_t r = 0; r < count; ++r) {
            const QString &text = rows[r][qsizetype(p)];
            // With "ab" and "12.5" the width is 4: the second text starts at element 4, and the
            // lengths are 4 and 8 bytes.
            std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), column.data() + r * width);
            lengths[r] = long(size_t(text.size()) * sizeof(char16_t)); // bytes, without a terminator
        }
        if (!SQL_SUCCEEDED(SQLBindParameter(stmt, SQLUSMALLINT(p + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                            width > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, width, 0, column.data(),
                                            SQLLEN(width * sizeof(char16_t)), lengths.data()))) {
            take_error(SQL_HANDLE_STMT, stmt, "binding");
            return false;
        }
    }
    const SQLRETURN r = SQLExecute(stmt);
    // SQL_NO_DATA means that the statement ran but affected no row.
    bool ok = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    if (!ok)
        take_error(SQL_HANDLE_STMT, stmt, "executing");
    // A driver may report success for the call while a row of it failed:
    // every row must have gone in.
    for (size_t i = 0; ok && i < count; ++i) {
        if (statuses_[i] != SQL_PARAM_SUCCESS && statuses_[i] != SQL_PARAM_SUCCESS_WITH_INFO) {
            take_error(SQL_HANDLE_STMT, stmt, "executing");
            // Only the bare step name is left when the driver gave no diagnostic, so the row is
            // named instead.
            if (error_ == QLatin1String("executing"))
                error_ = QStringLiteral("executing: row %1 of %2 not taken").arg(i + 1).arg(count);
            ok = false;
        }
    }
    // Statuses start at 0, which is SQL_PARAM_SUCCESS, so rows the driver never reached pass the
    // loop above; this count catches them.
    if (ok && processed_ != count) {
        error_ = QStringLiteral("executing: %1 of %2 rows taken").arg(processed_).arg(count);
        state_.clear();
        ok = false;
    }
    // Closes any open cursor but keeps the prepared statement for the next call.
    SQLFreeStmt(stmt, SQL_CLOSE);
    return ok;
}
