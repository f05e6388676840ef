/*
 * Hands out one shared clock, started on the first call.
 */
#include "core/platform/clock.h"

const Clock &steady_clock()
{
    static const SteadyClock clock;
    return clock;
}
