// The one waiting pattern, and its refusal inside the station's tick.
#include "core/platform/pumped_wait.h"
#include "core/platform/tick_scope.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(PumpedWait, WaitsUntilDoneOutsideTheTickAndWaitsForNothingInsideIt)
{
    int checks = 0;
    const auto third_check = [&checks] { return ++checks >= 3; };
    EXPECT_TRUE(pumped_wait({.step = 1ms, .limit = 5000ms}, third_check));
    EXPECT_EQ(checks, 3);

    // Inside a tick a wait that could only end by its (absent) limit would
    // hang the station: a debug build stops there, a release build returns at
    // once with what `done` says now.
#ifndef QT_NO_DEBUG
    EXPECT_DEATH(
        {
            const TickScope tick;
            pumped_wait({.step = 1ms, .limit = std::nullopt}, [] { return false; });
        },
        "inside the station's tick");
#else
    const int refused_before = TickScope::refused_waits();
    {
        const TickScope tick;
        checks = 0;
        EXPECT_FALSE(pumped_wait({.step = 1ms, .limit = std::nullopt}, [&checks] { return ++checks > 100; }));
        EXPECT_EQ(checks, 1);
    }
    EXPECT_EQ(TickScope::refused_waits(), refused_before + 1);
#endif
}
