/*
 * Runs one prepared SQL statement over a Qt database connection by calling ODBC directly, binding
 * each value as UTF-16 text. The constructor borrows the connection handle from the Qt driver and
 * prepares the statement; execute can then be called repeatedly with new values. A failed
 * constructor leaves statement_ null, which makes execute return false at once. Failures go
 * through take_error, which fills the error text and SQLSTATE.
 */
#include "exports/database/odbc_statement.h"

#include <QSqlDriver>
#include <QVariant>
#include <sql.h>
#include <sqlext.h>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters are UTF-16 here");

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
        // No statement handle exists yet, so the diagnostic is read from the connection.
        take_error(SQL_HANDLE_DBC, dbc, "allocating a statement");
        return;
    }
    statement_ = stmt;
    std::u16string text = statement.toStdU16String();
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size())))) {
        // The diagnostic belongs to the statement handle, so it must be read before the handle is
        // freed. Nulling statement_ then keeps the destructor from freeing it again.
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
        // ODBC reports the full message length even when it had to truncate, so a 1500-character
        // message is read only up to the 1023 that fit before the terminator.
        text += QStringLiteral(": ") +
                QString::fromUtf16(reinterpret_cast<const char16_t *>(message),
                                   std::min<qsizetype>(length, qsizetype(std::size(message)) - 1));
        state_ = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
    }
    error_ = text;
}

bool OdbcStatement::execute(const QStringList &values)
{
    if (!statement_)
        return false;
    SQLHANDLE stmt = statement_;
    // Drops the bindings of the previous call, whose buffers were local to it.
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    std::vector<std::u16string> texts;
    // The driver keeps the bound pointers until SQLExecute. Without the reserve, growing the
    // vector would move short strings, whose characters lie inside the object, and leave earlier
    // bindings dangling.
    texts.reserve(size_t(values.size()));
    std::vector<SQLLEN> lengths(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        texts.push_back(values[i].toStdU16String());
        std::u16string &t = texts.back();
        lengths[size_t(i)] = SQLLEN(t.size() * sizeof(char16_t)); // bytes, without a terminator
        // An empty string has length 0, but is still declared with a column size of 1.
        const SQLULEN column_size = std::max<SQLULEN>(1, t.size());
        if (!SQL_SUCCEEDED(SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                            t.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, column_size, 0,
                                            t.data(), lengths[size_t(i)], &lengths[size_t(i)]))) {
            take_error(SQL_HANDLE_STMT, stmt, "binding");
            return false;
        }
    }
    const SQLRETURN r = SQLExecute(stmt);
    // SQL_NO_DATA, which an UPDATE or DELETE touching no row returns, counts as success.
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        take_error(SQL_HANDLE_STMT, stmt, "executing");
        SQLFreeStmt(stmt, SQL_CLOSE);
        return false;
    }
    SQLFreeStmt(stmt, SQL_CLOSE);
    return true;
}
