// SPDX-License-Identifier: GPL-2.0-or-later
// The main of the test programs that need no main of their own.
#include <gtest/gtest.h>

#include "TestDebugLog.hpp"

int main(int argc, char** argv) {
    useTestDebugLog();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
