#pragma once

#include <QString>

namespace brisvane_test {

// Gives the test process a private folder and points HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_RUNTIME_DIR and TMPDIR into it; every test case then
// gets a fresh home of its own below it (installed as a GoogleTest listener),
// so a case finds no settings, queue or temporary file an earlier case of
// the same process left. The folder goes when the process ends.
// False when no temporary folder can be made.
bool prepare_test_process_home();

// Installs the per-case home listener; call after InitGoogleTest.
void give_each_test_case_a_fresh_home();

// The process's folder (shared by its cases: a server started once per
// suite keeps its files here).
QString test_process_folder();

} // namespace brisvane_test
