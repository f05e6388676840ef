#pragma once

// vqboot's exit codes. The station's firmware-update launcher reads them, so
// the code must tell the truth about the last programming run.
enum class BootExitCode : int {
    Success = 0,         // a completed run, or a manual session closed without any run
    ProgrammingFailed = 1, // port not opened, no answer to connect, erase or program
    NoBootDevice = 2,    // no boot device appeared
    PageFileRefused = 3, // page file missing, unreadable or malformed
    Cancelled = 4,       // closed during a wait or run, file dialog cancelled, or asked-for update never run
};

inline int exit_code_value(BootExitCode code) { return static_cast<int>(code); }
