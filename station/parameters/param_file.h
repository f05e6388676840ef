#pragma once

#include "core/link/param_tables.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

// A parameter file (".kqp"): an ini-format text file with the part data, the
// serial number of the sensor the values came from and one key "P_0x<hex>"
// per implemented parameter of each table:
//
//   [PartData]  PartNo, PartName, PartBatch, PartComment
//   [Device]    SNR
//   [Param]     P_0x00 .. P_0xFE   sensor parameters
//   [Calib_Param] P_0x00 .. P_0xFE calibration parameters
//
// Numbers are decimal raw values; text entries (type code 200) are written
// unchanged with their trailing blanks. A section without keys is left out.
// Windows-1252 text with CR LF line ends, as the station's settings file;
// UTF-8 with its byte-order mark when the part data hold characters that
// Windows-1252 cannot (IniFile).
//
// A file read and saved again reads back the same: a value whose enclosing
// blanks or quotes reading would strip is written in double quotes. Trailing
// blanks of a parameter value or of the serial number only pad the sensor's
// fixed-width texts (loading pads them again, numbers are read without them,
// serial numbers are compared without them), so they are dropped when
// reading and written unquoted, as the sensor gives them.
struct ParamFileContent {
    // Part data; a key missing from a file reads as nothing.
    std::optional<QString> part_no;
    std::optional<QString> part_name;
    std::optional<QString> part_batch;
    std::optional<QString> part_comment;
    QString snr; // without trailing blanks
    // Value texts by parameter number, as they stand in the file (without trailing blanks).
    std::map<int, QString> params;
    std::map<int, QString> calib;

    bool operator==(const ParamFileContent &) const = default;
};

inline constexpr const char *param_file_filter = "Parameter File (*.kqp)";
inline constexpr const char *param_file_extension = "kqp";

// The keys the tables give: every implemented number 0..254, the value by
// its type code.
void fill_param_sections(ParamFileContent &content, const ParamTable &params, const ParamTable &calib_params);

QByteArray param_file_bytes(const ParamFileContent &content);
// Written under a temporary name beside `path` and renamed over it, so an
// old file stays whole until the new one is complete.
bool write_param_file(const QString &path, const ParamFileContent &content, QString *error = nullptr);

ParamFileContent parse_param_file(const QByteArray &bytes);
// Nothing when the file cannot be read (missing, unreadable).
std::optional<ParamFileContent> read_param_file(const QString &path, QString *error = nullptr);

// "P_0x" + two upper-case hex digits.
QString param_file_key(int number);
