// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "test_boot_support.hpp"

// The key that takes the machine from the ghost stays queued for the prompt, whatever the
// ghost was doing when it came.
TEST(GhostTakeoverKey, StaysQueuedThroughFormatAndCrash) {
    for (int number : {10, 25}) {
        for (long long at : {50LL, 400LL, 900LL, 1500LL, 2500LL, 4000LL, 6000LL, 9000LL}) {
            boot_test::Machine m;
            m.logic.runSettings().warpFactor = 5;
            m.ghost();
            m.keyAt(at, DOSKey::ch('Q'));
            m.logic.autoMode()->runDosCase(number);
            SCOPED_TRACE("case " + std::to_string(number) + " key at " + std::to_string(at) + " ms");
            EXPECT_EQ(m.keyboard.count(), 1u) << m.text();
        }
    }
}
