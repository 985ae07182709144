// The monitor's script driven by hand: every wake-up it asks for is granted at once.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "CRTDemo.hpp"
#include "CRTTubeEffect.hpp"

namespace {

std::string row(DOSScreen& screen, int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(screen.getCell(c, r).character);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::optional<int> findRow(DOSScreen& screen, const std::string& start) {
    for (int r = 1; r <= 25; ++r)
        if (row(screen, r).rfind(start, 0) == 0) return r;
    return std::nullopt;
}

struct Harness {
    DOSScreen screen;
    std::optional<double> pending;
    double elapsed = 0;
    bool visible = true;
    bool reduced = false;
    int frames = 0;
    CRTDemo demo{screen,
                 {[this](double ms) { pending = ms; }, [this] { return visible; }, [this] { return reduced; },
                  [this] { ++frames; }},
                 42};

    bool step() {
        if (!pending) return false;
        elapsed += *pending;
        pending.reset();
        demo.wake();
        return true;
    }
    bool runUntil(const std::function<bool()>& done, int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (!step()) return false;
        }
        return done();
    }
};

} // namespace

TEST(CRTDemo, NeighbourIsTheKeyToTheLeftOrRightAtTheRowStart) {
    const std::pair<char, char> cases[] = {{'Q', 'W'}, {'A', 'S'}, {'Z', 'X'}, {'P', 'O'}, {'L', 'K'},
                                           {'M', 'N'}, {'E', 'W'}, {'1', '1'}, {' ', ' '}, {'r', 'r'}};
    for (const auto& [in, out] : cases) EXPECT_EQ(CRTDemo::neighbor(in), out) << in;
}

TEST(CRTDemo, ListingsKeepTheirColumns) {
    const auto& dir = CRTDemo::dirListing();
    ASSERT_EQ(dir.size(), 11u);
    for (std::size_t i = 4; i < dir.size(); ++i) EXPECT_EQ(dir[i].size(), 38u) << dir[i];
    EXPECT_EQ(dir[2], " Directory of C:\\");
    EXPECT_EQ(CRTDemo::memListing().size(), 6u);
}

TEST(CRTDemo, ReducedMotionShowsSelfTestVerAndDirAtOnceThenEnds) {
    Harness h;
    h.reduced = true;
    h.demo.startDemo();
    EXPECT_FALSE(h.pending);
    EXPECT_TRUE(h.demo.hasJob());
    EXPECT_FALSE(h.demo.running());
    EXPECT_EQ(h.frames, 1);
    EXPECT_FALSE(h.screen.cursorVisible());
    EXPECT_EQ(row(h.screen, 1), "Pelmora v2.06 loaded. Welcome, traveller.");
    EXPECT_EQ(h.screen.getCell(1, 1).foreground, 14);
    EXPECT_EQ(row(h.screen, 3), "C:\\>VER");
    EXPECT_EQ(row(h.screen, 5), "MS-DOS Version 4.00");
    EXPECT_EQ(row(h.screen, 7), "C:\\>DIR");
    for (int i = 0; i < 11; ++i) EXPECT_EQ(row(h.screen, 8 + i), CRTDemo::dirListing()[i]);
    EXPECT_EQ(row(h.screen, 20), "");
    EXPECT_EQ(h.screen.wherey(), 20);
}

TEST(CRTDemo, MemoryCountEndsAt32768WithWhiteOk) {
    Harness h;
    h.demo.startDemo();
    EXPECT_EQ(row(h.screen, 6), "  Memory Test :      0K");
    ASSERT_TRUE(h.runUntil([&] { return findRow(h.screen, "  Award Plug").has_value(); }));
    EXPECT_EQ(row(h.screen, 6), "  Memory Test :  32768K OK");
    EXPECT_EQ(h.screen.getCell(25, 6).foreground, 15);
    EXPECT_EQ(h.screen.getCell(3, 6).foreground, 7);
}

TEST(CRTDemo, FormatRewritesItsPercentLineInPlace) {
    Harness h;
    h.demo.startDemo();
    ASSERT_TRUE(h.runUntil([&] { return findRow(h.screen, "Format complete.").has_value(); }));
    EXPECT_TRUE(findRow(h.screen, "Proceed with Format (Y/N)?Y"));
    const auto percent = findRow(h.screen, "100 percent completed.");
    ASSERT_TRUE(percent);
    EXPECT_EQ(row(h.screen, *percent), "100 percent completed.");
    EXPECT_FALSE(findRow(h.screen, " 95 percent"));
}

TEST(CRTDemo, LinuxBootColoursOnlyOkAndThePrompts) {
    Harness h;
    h.demo.startDemo();
    ASSERT_TRUE(h.runUntil([&] { return row(h.screen, 11) == "root@pelmora:~# boot dos"; }));
    EXPECT_EQ(row(h.screen, 1), "[  OK  ] Started Journal Service.");
    EXPECT_EQ(row(h.screen, 4), "[  OK  ] Reached target Simulated Productivity.");
    EXPECT_EQ(h.screen.getCell(1, 1).foreground, 7);
    EXPECT_EQ(h.screen.getCell(4, 1).foreground, 10);
    EXPECT_EQ(h.screen.getCell(10, 1).foreground, 7);
    EXPECT_EQ(row(h.screen, 6), "Debian GNU/Linux 12 pelmora tty1");
    EXPECT_EQ(row(h.screen, 8), "pelmora login: root");
    EXPECT_EQ(row(h.screen, 9), "root@pelmora:~# uname -a");
    EXPECT_EQ(h.screen.getCell(1, 9).foreground, 10);
    EXPECT_EQ(h.screen.getCell(17, 9).foreground, 7);
    EXPECT_EQ(row(h.screen, 10), "Linux pelmora 6.1.0-vorn #1 SMP x86_64 GNU/Linux");
    // The next pass starts over with the self-test on a cleared screen.
    ASSERT_TRUE(h.runUntil([&] { return row(h.screen, 1).rfind("  AWARD", 0) == 0; }));
}

TEST(CRTDemo, HoldsWhileHiddenAndGoesOnWithinAQuarterSecond) {
    Harness h;
    h.demo.startDemo();
    ASSERT_EQ(h.pending, 45);
    h.visible = false;
    const std::string before = row(h.screen, 6);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(h.step());
        EXPECT_EQ(h.pending, 250);
        EXPECT_EQ(row(h.screen, 6), before);
    }
    h.visible = true;
    ASSERT_TRUE(h.step());
    EXPECT_EQ(row(h.screen, 6), "  Memory Test :   2048K");
}

TEST(CRTDemo, CancelledJobWritesNothingMore) {
    Harness h;
    h.demo.startDemo();
    h.step();
    h.demo.cancel();
    EXPECT_FALSE(h.demo.hasJob());
    const std::string before = row(h.screen, 6);
    h.demo.wake();
    EXPECT_EQ(row(h.screen, 6), before);
    // Starting again begins with a fresh self-test.
    h.pending.reset();
    h.demo.startDemo();
    EXPECT_EQ(row(h.screen, 6), "  Memory Test :      0K");
    EXPECT_EQ(h.pending, 45);
}

TEST(CRTTubeEffect, SwitchOnKeyFrames) {
    const CRTTubeLook start = crtLook(CRTEffect::on, true, 0);
    EXPECT_DOUBLE_EQ(start.scaleX, 0.015);
    EXPECT_DOUBLE_EQ(start.scaleY, 0.006);
    EXPECT_DOUBLE_EQ(start.flash, 1);
    const CRTTubeLook wide = crtLook(CRTEffect::on, true, 0.225);
    EXPECT_NEAR(wide.scaleX, 1, 1e-9);
    EXPECT_NEAR(wide.scaleY, 0.006, 1e-9);
    EXPECT_NEAR(crtLook(CRTEffect::on, true, 0.4875).scaleY, 1.02, 1e-9);
    EXPECT_EQ(crtLook(CRTEffect::on, true, 0.75), CRTTubeLook{});
}

TEST(CRTTubeEffect, SwitchOffCollapsesIntoAGlowingDot) {
    EXPECT_NEAR(crtLook(CRTEffect::off, false, 0).opacity, 1, 1e-9);
    EXPECT_NEAR(crtLook(CRTEffect::off, false, 0.2475).scaleY, 0.006, 1e-9);
    const CRTTubeLook gone = crtLook(CRTEffect::off, false, 0.55);
    EXPECT_NEAR(gone.opacity, 0, 1e-9);
    const CRTTubeLook dot = crtLook(CRTEffect::off, false, 0.3 * 1.9);
    EXPECT_NEAR(dot.dotOpacity, 1, 1e-9);
    EXPECT_NEAR(dot.dotScale, 1.8, 1e-9);
    const CRTTubeLook rest = crtLook(CRTEffect::off, false, 1.9);
    EXPECT_EQ(rest.dotOpacity, 0);
    EXPECT_EQ(rest.opacity, 0);
}
