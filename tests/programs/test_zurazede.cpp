// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/test_boot_support.hpp"

namespace {

using boot_test::Machine;

// Works on a single snapshot and returns 25 strings of raw CP437 bytes, indexed from 0, so screen
// row 1 is rows[0].
std::vector<std::string> rowsOf(Machine& m) {
    std::vector<std::string> rows;
    const DOSTextSnapshot snap = m.screen.snapshot();
    for (int row = 1; row <= 25; ++row) {
        std::string r;
        for (const DOSCell& c : snap.cells[static_cast<std::size_t>(row - 1)])
            r += static_cast<char>(c.character);
        while (!r.empty() && r.back() == ' ')
            r.pop_back();
        rows.push_back(r);
    }
    return rows;
}

// `count` rows from the password prompt on (trailing blanks dropped).
std::vector<std::string> ending(Machine& m, std::size_t count = 4) {
    const std::vector<std::string> rows = rowsOf(m);
    // Takes the topmost row that starts with the prompt. The end is clamped, so a prompt near the
    // bottom gives fewer than `count` rows, and a screen without one gives an empty vector, which
    // the idle test reads as "not asked yet".
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].rfind("Enter password:", 0) == 0) {
            std::vector<std::string> tail(rows.begin() + static_cast<long>(i),
                                          rows.begin() + static_cast<long>(std::min(rows.size(), i + count)));
            return tail;
        }
    return {};
}

void withModemRecordings(Machine& m) {
    m.attachSound();
    m.logic.sound().setRecording(DOSSound::Recording::modemDial, Machine::silence(3));
    m.logic.sound().setRecording(DOSSound::Recording::modemConnect, Machine::silence(3));
}

// The text is captured by value because the keys are injected later, at virtual time `ms`, when
// the caller's string may be gone; the machine is held by reference and must outlive the event. An
// empty text sends Enter alone.
void typeLine(Machine& m, long long ms, const std::string& text) {
    m.at(ms, [&m, text] {
        for (char c : text) {
            if (c == '\b')
                m.keyboard.inject(DOSKey::backspace());
            else
                m.keyboard.inject(DOSKey::ch(static_cast<std::uint8_t>(c)));
        }
        m.keyboard.inject(DOSKey::enter());
    });
}

TEST(Zurazede, EveryPasswordIsRefusedAndTheLineIsMasked) {
    Machine m;
    // Raises the idle limit so that the prompt is still waiting when the line arrives at 30000.
    m.logic.runSettings().autoTypeStart = 100;
    m.screen.writeln("C:\\>zurazede");
    // Three letters and a Backspace leave two, hence two asterisks below.
    typeLine(m, 30000, "abc\b");
    m.logic.shell().cmdPentagon(false);

    EXPECT_EQ(ending(m), (std::vector<std::string>{"Enter password: **", "Access denied", "NO CARRIER", ""}));
    const std::vector<std::string> rows = rowsOf(m);
    EXPECT_EQ(rows[0], "C:\\>zurazede"); // the scene scrolls on from the prompt
    EXPECT_EQ(rows[1], "");
    // A second after the line, "Access denied"; a second later "NO CARRIER".
    EXPECT_EQ(m.nowMs(), 32000);
    EXPECT_EQ(m.screen.wherex(), 1);
}

TEST(Zurazede, AnIdlePasswordPromptGivesUpByTheAutorunRule) {
    Machine m;
    m.logic.runSettings().autoTypeStart = 3;
    long long promptAt = -1, refusedAt = -1;
    // Polls the screen every 100 ms and keeps the first sighting of each row. Either time can be
    // up to 100 ms late, which explains the tolerance around 6000: five seconds of waiting plus
    // the one second before the refusal.
    for (long long t = 100; t <= 60000; t += 100)
        m.at(t, [&, t] {
            const std::vector<std::string> tail = ending(m);
            if (promptAt < 0 && !tail.empty()) promptAt = t;
            // The size check comes before tail[1], since the prompt may have no row below it.
            if (refusedAt < 0 && tail.size() > 1 && tail[1] == "Access denied") refusedAt = t;
        });
    m.logic.shell().cmdPentagon(false);
    // Stops here if the prompt was never seen, as the difference would mean nothing with -1 in it.
    ASSERT_GT(promptAt, 0);
    EXPECT_GE(refusedAt - promptAt, 5900);
    EXPECT_LE(refusedAt - promptAt, 6100);
    EXPECT_EQ(ending(m), (std::vector<std::string>{"Enter password:", "Access denied", "NO CARRIER", ""}));
}

TEST(Zurazede, AKeyCutsTheGhostsSceneAndTheModemSound) {
    Machine m;
    m.ghost();
    withModemRecordings(m);
    m.keyAt(8000, DOSKey::ch('x'));
    m.logic.shell().cmdPentagon(true);

    // Allows 50 ms for the key to be noticed.
    EXPECT_LE(m.nowMs(), 8050);
    EXPECT_TRUE(m.logic.delayInterrupted());
    EXPECT_EQ(m.keyboard.count(), 1u); // left for the user's prompt
    // The skipped stars never end the prompt's line.
    EXPECT_EQ(ending(m, 3), (std::vector<std::string>{"Enter password: Access denied", "NO CARRIER", ""}));
    EXPECT_EQ(m.logic.sound().seekEnds(), DOSSound::kDistantPast);
}

TEST(Zurazede, TheDialFollowsTheModemSwitchAndPlaysOutUncut) {
    for (bool on : {true, false}) {
        Machine m;
        withModemRecordings(m);
        m.logic.runSettings().soundEffects[SoundEffect::dosModem] = on;
        m.logic.runSettings().autoTypeStart = 100;
        // Just Enter, so the scene runs to its end without a key cutting it.
        typeLine(m, 30000, "");
        m.logic.shell().cmdPentagon(false);
        // An end time other than the distant past means the dial was started and not cut; with the
        // switch off none may be set.
        EXPECT_EQ(m.logic.sound().seekEnds() != DOSSound::kDistantPast, on);
        EXPECT_FALSE(m.logic.delayInterrupted());
    }
}

TEST(Zurazede, AtTopWarpOnlyThePasswordLineTakesTime) {
    Machine m;
    m.logic.runSettings().warpFactor = 9;
    m.logic.runSettings().autoTypeStart = 100;
    typeLine(m, 10, "pw");
    m.logic.shell().cmdPentagon(false);
    // The clock stops at the moment the line was typed, so the pauses before and after it took no
    // virtual time.
    EXPECT_EQ(m.nowMs(), 10);
    EXPECT_EQ(ending(m), (std::vector<std::string>{"Enter password: **", "Access denied", "NO CARRIER", ""}));
}

} // namespace
