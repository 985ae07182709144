// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Test processes keep their debug log in the build tree (PELMORA_TEST_LOG_DIR), never in the
// shared one every run of the application appends to. Each test program's main calls this
// before anything logs.
#include "DebugLog.hpp"

inline void useTestDebugLog() {
    DebugLog::shared().useFolder(PELMORA_TEST_LOG_DIR);
}
