#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace sensor_sim {

// One line of a scenario script: a verb and its words. The script is a small
// text file, one step per line, "#" starts a comment:
//   wait 500                  pause the script (ms)
//   set torque 12.5           a live value (see SensorSim::set_value)
//   param 0A 1234             sensor parameter (hex number) := value
//   calib 04 0                calibration parameter := value
//   text calib F0 SIM-TT 20Nm text parameter := rest of the line
//   tighten peak=20 samples=200 code=1
//                             a tightening; the sensor judges it against its
//                             control and angle windows, unless result=N
//                             sets the code on purpose
//   display Z0                display frame to the station (C, Z0, Z1, S<code>)
//   garbage 40                stray bytes on the command line
//   raw 06 41 42 08           bytes given in hex, sent as they are
//   silence 2000              answer nothing for that long
//   silent / talk             stop / resume answering
//   drop-line                 close the pseudo-terminal and the TCP connection
//   loop                      start the script again
struct ScriptStep {
    QByteArray verb;
    QList<QByteArray> words;
    QByteArray rest; // the line after the verb, blanks kept inside
    int line = 0;
};

// Parses a script; unknown verbs are reported with their line number.
std::vector<ScriptStep> parse_script(const QByteArray &text, QString *error);

} // namespace sensor_sim
