#pragma once

namespace brisvane_test {

// Switches the C library's number formatting to German (decimal comma), as
// Qt leaves it on a German desktop: it takes the locale from the environment
// at start-up. The locale is compiled into a private folder when the system
// has none installed. False when it cannot be made (no locale sources).
bool use_comma_decimal_locale();

// Back to the "C" number formatting the tests otherwise run with.
void use_c_locale();

} // namespace brisvane_test
