#pragma once

#include <QString>

// The station's own folder for temporary files: one per user under the
// system's temporary folder, readable only by its owner, so that other users
// can neither read the files nor plant links in it.
namespace report {

// Creates the folder when needed; empty when it cannot be made safe.
QString private_temp_folder();

} // namespace report
