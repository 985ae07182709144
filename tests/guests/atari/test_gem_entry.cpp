// SPDX-License-Identifier: GPL-2.0-or-later
// BOOT ATARI from the shell: ghost or hand start, the devices around the session, and what
// the shell does after each way the desktop ends.
#include <gtest/gtest.h>

#include "machine/test_boot_support.hpp"

namespace {

using boot_test::Machine;

// Runs the ATA command through the shell of a fresh Machine and checks what is left when it
// returns. Keys and callbacks are booked at millisecond times before executeCommand, because that
// call comes back only after the session has ended. State that the end of a session resets is
// copied into locals by callbacks during the run; the rest is read afterwards from the screen
// text, the clock, the key queue and the devices.
const char* const kBanner = "Microsoft(R) MS-DOS(R) Version 4.0";

bool showsBanner(Machine& m) {
    return m.text().find(kBanner) != std::string::npos;
}

TEST(GemEntry, ADemoTypedByHandEndsOnAKeyAndEmptiesTheQueue) {
    Machine m;
    m.keyboard.inject(DOSKey::ch('z')); // typed at the prompt: must not reach the desktop
    m.keyAt(6000, DOSKey::ch('k'));
    // Two keys arrive together: the first ends the desktop, and the empty queue checked below
    // shows that the second is dropped as well.
    m.keyAt(6000, DOSKey::ch('l'));
    // Set beforehand, so that the false found after the run proves a reset and not merely an
    // untouched flag.
    m.logic.delayInterrupted() = true;
    m.logic.shell().executeCommand("ATA", {"demo"});
    EXPECT_NEAR(m.nowMs(), 6000, 20);
    EXPECT_EQ(m.keyboard.count(), 0u);
    EXPECT_FALSE(m.logic.delayInterrupted());
    EXPECT_TRUE(showsBanner(m));
    EXPECT_FALSE(m.screen.pixelModeActive());
    EXPECT_TRUE(m.screen.cursorVisible());
    EXPECT_FALSE(m.mouse.enabled());
    EXPECT_EQ(m.screen.textattr() & 0x0F, 7);
}

TEST(GemEntry, TheGhostWritersRunLeavesTheKeyForThePrompt) {
    Machine m;
    m.ghost();
    m.keyAt(9000, DOSKey::ch('d'));
    m.logic.shell().executeCommand("ATA", {});
    EXPECT_NEAR(m.nowMs(), 9000, 20);
    // Unlike a desktop started by hand, this one is ended by the key without consuming it, and the
    // interruption flag stays set too.
    EXPECT_EQ(m.keyboard.count(), 1u);
    EXPECT_TRUE(m.logic.delayInterrupted());
    EXPECT_TRUE(showsBanner(m));
}

TEST(GemEntry, EscapeInAHandStartedDesktopGoesBackToThePrompt) {
    for (const char* word : {"", "other"}) {
        Machine m;
        m.keyAt(8000, DOSKey::escape());
        m.logic.shell().executeCommand("ATA", word[0] ? Params{word} : Params{});
        EXPECT_NEAR(m.nowMs(), 8000, 20);
        EXPECT_TRUE(showsBanner(m));
    }
}

TEST(GemEntry, AStoppingMachineLeavesTheTextScreenAlone) {
    Machine m;
    m.screen.writeln("still here");
    m.at(4000, [&m] { m.logic.requestStop(); });
    m.logic.shell().executeCommand("ATA", {"AUTO"});
    EXPECT_NEAR(m.nowMs(), 4000, 20);
    EXPECT_NE(m.text().find("still here"), std::string::npos);
    EXPECT_FALSE(showsBanner(m));
    EXPECT_FALSE(m.screen.pixelModeActive());
}

TEST(GemEntry, TheDemoEndsInBombsAndTheBoxStartsAgain) {
    Machine m;
    m.logic.runSettings().soundEnabled = false;
    bool sawBombFrame = false;
    // One probe every 100 ms; the flag can only go from false to true, so a single matching frame
    // is enough.
    for (int ms = 20000; ms < 45000; ms += 100)
        m.at(ms, [&m, &sawBombFrame] {
            const auto frame = m.screen.snapshotPixelFrame();
            // 640 by 400 pixels make 256000 entries; checking this first skips the frames of other
            // modes and keeps both indexes below in range.
            if (frame && frame->pixels && frame->width == 640 && frame->pixels->size() == 256000u)
                // The first bomb's paper corner where the desktop pattern has a black dot.
                sawBombFrame = sawBombFrame || ((*frame->pixels)[185 * 640 + 1] == 15 &&
                                                (*frame->pixels)[183 * 640 + 1] == 0);
        });
    m.at(60000, [&m] { m.logic.requestStop(); });
    m.logic.shell().executeCommand("ATA", {"AUTORUN"});
    EXPECT_TRUE(sawBombFrame);
    // The PC started again, up to its startup menu.
    EXPECT_NE(m.text().find("Startup Menu"), std::string::npos) << m.text();
}

TEST(GemEntry, TheFloppySeeksWhileTheScreenIsWhite) {
    for (bool floppyOn : {true, false}) {
        Machine m;
        const auto card = m.attachSound(0.9, 1.0);
        m.logic.runSettings().soundEffects[SoundEffect::atariFloppy] = floppyOn;
        Clock::Nanos seekEnds{};
        // Read at 600 ms, in the middle of the seek, as the end of the session puts the value back
        // to kDistantPast.
        m.at(600, [&] { seekEnds = m.logic.sound().seekEnds(); });
        m.keyAt(4000, DOSKey::escape());
        m.logic.shell().executeCommand("ATA", {});
        if (floppyOn) {
            // The long calibration started with the white screen at 300 ms.
            const double endsMs = std::chrono::duration<double, std::milli>(seekEnds).count();
            // 300 ms plus a seek of about one second gives 1300 ms.
            EXPECT_NEAR(endsMs, 1300, 20);
        } else {
            EXPECT_EQ(seekEnds, DOSSound::kDistantPast);
        }
        EXPECT_EQ(m.logic.sound().seekEnds(), DOSSound::kDistantPast); // stopped at the end
    }
}

TEST(GemEntry, TheSoundSwitchOfTheGuestAppliesWhileItRuns) {
    Machine m;
    m.logic.runSettings().systemSound[SoundSystem::atari] = false;
    bool mutedDuring = false;
    m.at(1000, [&] { mutedDuring = m.logic.sound().muted; });
    m.keyAt(2000, DOSKey::escape());
    m.logic.shell().executeCommand("ATA", {});
    EXPECT_TRUE(mutedDuring);
    EXPECT_FALSE(m.logic.sound().muted);
}

} // namespace
