// SPDX-License-Identifier: GPL-2.0-or-later
// BOOT LINUX on the whole shell: the entry builds the session on the shell's context and
// restarts the PC when the server asks for it.
#include <gtest/gtest.h>

#include "linux/LinuxSession.hpp"
#include "machine/test_boot_support.hpp"

using boot_test::Machine;

namespace {

void typeAt(Machine& m, long long ms, std::string_view text) {
    for (char c : text)
        m.keyAt(ms++, DOSKey::ch(static_cast<std::uint8_t>(c)));
    m.keyAt(ms, DOSKey::enter());
}

} // namespace

TEST(LinuxEntry, ExitEndsTheShow) {
    Machine m;
    m.logic.runSettings().warpFactor = 9;
    m.logic.runSettings().autoTypeStart = 600; // the prompt's time-out lets virtual time run to the keys
    typeAt(m, 60000, "exit");
    m.logic.shell().executeCommand("BOOT", {"LINUX"});
    EXPECT_TRUE(m.logic.shouldStop());
    const std::string text = m.text();
    EXPECT_NE(text.find("root@srv-01:~# exit\nlogout\n"), std::string::npos) << text;
}

TEST(LinuxEntry, ShutdownRestartsThePCIntoDos) {
    Machine m;
    m.logic.runSettings().warpFactor = 9;
    m.logic.runSettings().autoTypeStart = 600;
    typeAt(m, 60000, "shutdown");
    m.logic.shell().executeCommand("BOOT", {"LINUX"});
    EXPECT_FALSE(m.logic.shouldStop());
    const std::string text = m.text();
    EXPECT_NE(text.find("Microsoft(R) MS-DOS(R) Version 4.0"), std::string::npos) << text;
    EXPECT_EQ(text.find("System halted."), std::string::npos);
}

TEST(LinuxEntry, TheGhostsBagOutlivesTheSession) {
    const auto memory = std::make_shared<LinuxMemory>();
    Machine m(0, {linuxEntry(memory)});
    m.logic.runSettings().warpFactor = 9;
    m.logic.runSettings().autoDelay = 0;
    m.ghost();
    m.logic.shell().executeCommand("BOOT", {"LINUX"});
    EXPECT_FALSE(m.logic.shouldStop());
    EXPECT_EQ(memory->ghostBag.size(), 51u);
    EXPECT_TRUE(m.logic.ghostActive());
    m.logic.shell().executeCommand("BOOT", {"LINUX"});
    EXPECT_EQ(memory->ghostBag.size(), 47u);
}
