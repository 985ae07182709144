// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "QLTestSupport.hpp"

namespace {

// Runs single SuperBASIC lines without a session and checks what reaches a fake port: tones,
// elapsed milliseconds, used-up keys and pixels. A test sets the port's switches and schedules
// keys or a stop on the port's clock, then enters a line, which runs to its end before control
// returns. The port keeps its clock, canvas and last point between lines, so later lines of a test
// build on earlier ones. Leaving the QL shows up as a thrown QLSignal, while BASIC errors appear
// as text in cmd().
struct Statements : ::testing::Test, QLBasicFixture {
    // If the line throws, no time is returned, so the tests that expect a signal call enterLine
    // directly.
    long long timed(std::string_view line) {
        const long long before = port.ms();
        basic.enterLine(line);
        return port.ms() - before;
    }
};

TEST_F(Statements, BeepTones) {
    // The length is 0.072 ms per unit, cut to whole milliseconds and kept within 20 to 3000: 1010
    // gives 72.72 and so 72, 100 gives 7.2 and so 20, 100000 gives 7200 and so 3000. The frequency
    // is 11447 / (10.6 + pitch), and a pitch of -5 counts as 0.
    struct Case {
        const char* line;
        double frequency;
        int ms;
    } cases[] = {
        {"BEEP 10000, 0", 11447 / 10.6, 720},   {"BEEP 100, 0", 11447 / 10.6, 20},
        {"BEEP 100000, 0", 11447 / 10.6, 3000}, {"BEEP 1000, 50, 1, 2, 3", 11447 / 60.6, 72},
        {"BEEP 1000, -5", 11447 / 10.6, 72},    {"BEEP 1010, 0", 11447 / 10.6, 72},
    };
    for (const Case& c : cases) {
        // The port collects tones, so the list is emptied to leave only this case's tone at index
        // 0.
        port.tones.clear();
        basic.enterLine(c.line);
        ASSERT_EQ(port.tones.size(), 1u) << c.line;
        EXPECT_NEAR(port.tones[0].first, c.frequency, 1e-9) << c.line;
        EXPECT_EQ(port.tones[0].second, c.ms) << c.line;
    }
    EXPECT_NEAR(11447 / 10.6, 1080, 1);
    basic.enterLine("BEEP");
    // BEEP without values silences the sound. A count of one also shows that the tones above did
    // not do so.
    EXPECT_EQ(port.silences, 1);
}

TEST_F(Statements, BeepWithoutSoundOrWithNonFiniteValuesIsSilent) {
    port.playable = false;
    basic.enterLine("BEEP 1000, 10");
    port.playable = true;
    // 10^400 is too large for a double and becomes infinite, and (-1)^0.5 below is not a number.
    // Each is tried as length and as pitch.
    basic.enterLine("BEEP 10^400, 10");
    basic.enterLine("BEEP 1000, 10^400");
    basic.enterLine("BEEP (-1)^0.5, 10");
    basic.enterLine("BEEP 1000, (-1)^0.5");
    EXPECT_TRUE(port.tones.empty());
    EXPECT_EQ(cmd(), "");
}

TEST_F(Statements, PauseWaitsForTimeOrAKey) {
    // One unit is 20 ms, so 50 units make a second.
    EXPECT_NEAR(timed("PAUSE 50"), 1000, 20);
    port.scale = 0.25; // the warp factor does not change it
    EXPECT_NEAR(timed("PAUSE 50"), 1000, 20);
    port.keyAt(port.ms() + 300, DOSKey::ch('k'));
    EXPECT_NEAR(timed("PAUSE 50"), 300, 20);
    EXPECT_TRUE(port.keys.empty()); // the key is used up
    port.keyAt(port.ms() + 100, DOSKey::ch('k'));
    EXPECT_NEAR(timed("PAUSE"), 100, 20);
    // Ctrl-C breaks the statement off with an error, where an ordinary key just ends the wait.
    port.keyAt(port.ms() + 100, DOSKey::ctrlC());
    basic.enterLine("PAUSE 0");
    EXPECT_EQ(cmd(), "not complete\n");
}

TEST_F(Statements, PauseIsClampedAndNeverWaitsOnANonFiniteTime) {
    EXPECT_NEAR(timed("PAUSE"), 3600 * 1000, 50);
    // A finite value far beyond the limit. An hour is the longest wait, and values that give no
    // usable time get the same hour.
    EXPECT_NEAR(timed("PAUSE 10^300"), 3600 * 1000, 50);
    EXPECT_NEAR(timed("PAUSE 10^400"), 3600 * 1000, 50);
    EXPECT_NEAR(timed("PAUSE (-1)^0.5"), 3600 * 1000, 50); // NaN counts as no time
    EXPECT_NEAR(timed("PAUSE -5"), 3600 * 1000, 50);
    EXPECT_EQ(cmd(), "");
}

TEST_F(Statements, PauseWhileTheGhostTypes) {
    port.ghost = true;
    EXPECT_NEAR(timed("PAUSE"), 1000, 20); // one nominal second
    port.scale = 0.25;
    EXPECT_NEAR(timed("PAUSE"), 250, 20);
    // 25 units are 500 ms. The scale shortens only the PAUSE without a time, not one that names
    // it.
    EXPECT_NEAR(timed("PAUSE 25"), 500, 20);
    port.keyAt(port.ms() + 100, DOSKey::ch('k'));
    timed("PAUSE 50");
    EXPECT_EQ(port.takeovers, 1);
    EXPECT_FALSE(port.ghost);
    // The key above ended the ghost, so it is switched on again for the Escape case.
    port.ghost = true;
    port.keyAt(port.ms() + 50, DOSKey::escape());
    try {
        basic.enterLine("PAUSE 50");
        // Reached only if no signal was thrown.
        ADD_FAILURE() << "Escape during the ghost leaves the QL";
    } catch (const QLSignal& s) {
        EXPECT_TRUE(s.isExit());
        EXPECT_EQ(s.code, QLExit::escape);
    }
}

TEST_F(Statements, PauseEndsWhenTheMachineStops) {
    port.stopAtMs = 200;
    try {
        basic.enterLine("PAUSE");
        ADD_FAILURE();
    } catch (const QLSignal& s) {
        EXPECT_EQ(s.code, QLExit::stopped);
    }
    // One look after the stop at 200, where the statement would otherwise wait an hour.
    EXPECT_LT(port.ms(), 220);
}

TEST_F(Statements, DrawingPacesUnderTheDelayRule) {
    EXPECT_NEAR(timed("CIRCLE 50, 50, 10"), 45, 5);
    // Two segments at 15 ms each.
    EXPECT_NEAR(timed("LINE 10,10 TO 20,20 TO 30,10"), 30, 5);
    port.scale = 0.25;
    // A quarter of 45 ms is 11.25.
    EXPECT_NEAR(timed("CIRCLE 50, 50, 10"), 11, 5);
    EXPECT_EQ(port.w1.lastX, 50);
}

TEST_F(Statements, LinesContinueFromTheLastPoint) {
    basic.enterLine("LINE 10,10 TO 20,20 TO 30,10");
    EXPECT_EQ(port.w1.lastX, 30);
    EXPECT_EQ(port.w1.lastY, 10);
    const QLCanvas before = port.canvas;
    basic.enterLine("LINE TO 40,40");
    EXPECT_EQ(port.canvas.at(port.w1.gx(30), port.w1.gy(10)), 7);
    EXPECT_EQ(port.canvas.at(port.w1.gx(40), port.w1.gy(40)), 7);
    // The end points alone would not show that the second line drew anything new.
    EXPECT_NE(before.px, port.canvas.px);
    basic.enterLine("LINE 5,5");
    EXPECT_EQ(port.w1.lastX, 5);
    EXPECT_EQ(port.canvas.at(port.w1.gx(5), port.w1.gy(5)), 7);
}

TEST_F(Statements, PointsAndInk) {
    basic.enterLine("INK 5 : POINT 0,0");
    // The graphics origin is the window's lower left corner, here pixel (258, 200).
    EXPECT_EQ(port.canvas.at(258, 200), 4); // 5 shows green
    const QLCanvas before = port.canvas;
    // Points outside the window or without a finite position draw nothing and raise no error.
    basic.enterLine("POINT 0,100 : POINT 84,50 : POINT (-1)^0.5, 3 : POINT 10^400, 3");
    EXPECT_EQ(before.px, port.canvas.px);
    EXPECT_EQ(cmd(), "");
    basic.enterLine("FILL 1 : CIRCLE 20, 50, 5 : FILL 0");
    // An outline would leave the centre untouched, so the ink there proves the fill.
    EXPECT_EQ(port.canvas.at(port.w1.gx(20), port.w1.gy(50)), 4);
    EXPECT_FALSE(port.w1.fillMode);
}

} // namespace
