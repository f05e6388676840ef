#pragma once

#include <QString>

namespace brisvane_test {

// Puts the stand-in office program (tests/support/office-stand-in/soffice)
// first on the search path of this process, so the station's PDF conversions
// run it instead of LibreOffice: it writes a small PDF of the workbook's cell
// texts at once, and misbehaves as BRISVANE_OFFICE_STAND_IN_MODE says
// ("fail", "hang", "no-pdf", "garbage"). The station finds it exactly as it
// finds LibreOffice.
void use_office_stand_in();
// The stand-in program's path.
QString office_stand_in_program();

// LibreOffice itself from the search path, never the stand-in; empty when it
// is not installed.
QString real_office_program();

// The LibreOffice profile every test program of this build shares for its
// real conversions (a first start in a new profile takes several seconds),
// and the lock file that lets one conversion at a time use it.
QString shared_office_profile();
QString shared_office_profile_lock();

} // namespace brisvane_test
