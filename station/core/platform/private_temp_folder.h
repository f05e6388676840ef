#pragma once

#include <QString>

// The station's per-user temporary folder: a folder of its own under the
// system temp path, readable and writable by the user alone (0700), so that
// files kept there between runs (the curve export set) can neither be read
// nor planted by other users. Created on first use; the same path on every
// call and every run. Empty when no safe folder can be had (a foreign or
// symlinked folder in the way); callers then fail their file operation.
QString private_temp_folder();
