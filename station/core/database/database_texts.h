#pragma once

#include "core/results/database_results.h"

#include <QString>
#include <QStringList>

// The texts the station hands to the results database.

// A Double in the general number form: up to 15 significant digits, "." as
// decimal point, exponent form below 1E-4 and from 1E15 on ("1E-5", "12.5",
// "1.5E20").
QString database_number_text(double value);

// The 21 values of the row for table `results`, in column order.
QStringList database_row_values(const database_results_type &record);

// "insert into results (f_scancode, ...) values (?, ...)": the values are
// bound, never pasted into the statement.
QString insert_results_statement();
constexpr int results_column_count_in_database = 21;

// Connection string of database type 0 (MySQL ODBC driver) or 1 (SQL
// Server); empty for any other type. A value holding ";", "{" or "}" is put
// in braces (a "}" inside doubled), so it cannot add keywords of its own.
// The string ends in ";", as the drivers of both types take it.
QString database_connection_string(int type, const QString &server, int port, const QString &database_name,
                                   const QString &username, const QString &password);
QString odbc_connection_value(const QString &value);

// Attributes appended to the connection string of database type 0 (after
// its closing ";") when it is opened: time limits for connecting and for every read and write. The
// MySQL and MariaDB drivers know no other way to bound a wait for a server
// that takes the TCP connection but never answers (the login time-out covers
// the TCP connect only). Empty for the other types, whose drivers apply the
// ODBC login and connection time-outs.
QString database_time_limits(int type, int connect_seconds, int read_write_seconds);
