#pragma once

#include "core/platform/clock.h"

#include <QString>
#include <cstdint>
#include <optional>

// The secrets behind the access levels. The user password and the service
// and supervisor codes are kept only as salted hashes
// ("pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"); the settings dialog
// stores what the operator types through `hash_access_code`. An empty
// stored text means the code is not set and no typed text matches it.
QString hash_access_code(const QString &clear);
bool is_hashed_access_code(const QString &stored);
// The round counts a stored code may name: from one up to a bound that keeps
// a check short. The station checks every code at each connect, so a count
// far beyond what hash_access_code writes (4096) would stall every connect;
// a code naming one outside matches nothing.
inline constexpr int access_code_rounds_min = 1;
inline constexpr int access_code_rounds_max = 100'000;
// The round count a hashed code names; nothing for any other text.
std::optional<int> access_code_rounds(const QString &stored);
bool access_code_matches(const QString &stored, const QString &typed);
// A settings file of an older version holds the user password in the clear:
// it is accepted once and kept hashed from then on.
QString stored_access_code(const QString &from_file);

// The PIN of a sensor: six characters of a keyed MAC (HMAC-SHA256) of its
// 12-character serial number. Without a key, or without a serial number,
// there is no PIN (empty).
QString generate_pin(const QString &serial, const QString &pin_key);

// Access level of a confirmed text: 1 the user password, 2 the service code,
// 3 the supervisor code (only when allowed) or the connected sensor's PIN;
// a later rule overrides an earlier one; 0 when none matches.
struct AccessSecrets {
    QString param_password;  // hashes
    QString service_code;
    QString supervisor_code;
    int allow_supervisor_code = 0;
    QString pin_key;
};
struct AccessMatch {
    int level = 0;
    bool supervisor_code = false; // the text was the supervisor code (and allowed)
};
AccessMatch access_level_of(const QString &pass, const AccessSecrets &secrets, const QString &serial_label);

// Slows down guessing: after three wrong entries in a row each further try
// must wait 1 s, 2 s, 4 s ... (at most 5 min) after the last wrong one. A
// right entry starts the count afresh.
class EntryThrottle {
public:
    explicit EntryThrottle(const Clock &clock = steady_clock()) : clock_(&clock) {}
    void set_clock(const Clock &clock) { clock_ = &clock; }

    // Milliseconds until the next try is taken; 0 when it may go now.
    int64_t wait_ms() const;
    void record(bool wrong);
    int wrong_in_a_row() const { return wrong_; }

private:
    const Clock *clock_;
    int wrong_ = 0;
    int64_t next_try_ms_ = 0;
};
