// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxTestSupport.hpp"

#include <algorithm>
#include <array>

using linux_test::Server;

TEST(LinuxMan, OnePageForEveryName) {
    Server s;
    EXPECT_EQ(s.run("man"), "What manual page do you want?\n");
    EXPECT_EQ(s.run("man   "), "What manual page do you want?\n");

    s.ctx.settingsValue.autorunEnabled = false;
    bool seen = false;
    s.ctx.at(100000, [&] {
        seen = true;
        EXPECT_EQ(s.row(1), "GREP(1)                     User Commands                    GREP(1)");
        EXPECT_EQ(s.row(4), "       grep - grep command");
        EXPECT_EQ(s.row(7), "       grep [OPTION]... [FILE]...");
        EXPECT_EQ(s.row(19), "       info grep, https://www.example.invalid/software/coreutils/");
        EXPECT_EQ(s.row(21), "GNU coreutils 5.0          March 2003                     GREP(1)");
        EXPECT_EQ(s.row(22), " (END)");
        EXPECT_EQ(s.ctx.screen().getCell(80, 22).background, LinuxColour::grey);
        EXPECT_EQ(s.ctx.screen().getCell(2, 22).foreground, LinuxColour::black);
        EXPECT_FALSE(s.ctx.screen().cursorVisible());
        s.ctx.keyboard().inject(DOSKey::ch('q'));
    });
    s.run("man grep");
    EXPECT_TRUE(seen); // without autorun the page waits for its key
    EXPECT_FALSE(s.ctx.keyboard().keypressed());
    EXPECT_TRUE(s.ctx.screen().cursorVisible());
    EXPECT_EQ(s.row(1), "");

    Server multi;
    multi.ctx.at(1, [&] { EXPECT_EQ(multi.row(1).substr(0, 8), "LS -L(1)"); });
    multi.run("man ls -l");
}

TEST(LinuxMan, ClosesByItselfWhenAutorunIsOn) {
    for (const auto& [start, closesAt] : std::vector<std::pair<int, long long>>{{3, 5000}, {30, 30000}}) {
        Server s;
        s.ctx.settingsValue.autoTypeStart = start;
        s.run("man ls");
        EXPECT_EQ(s.ctx.nowMs(), closesAt) << start;
    }
}

namespace {

// Every glyph on the screen stands in an odd column, and a trail above the bottom row ends
// in its white head.
void expectTrails(Server& s) {
    static const std::string glyphs =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ@#$%&*+-=<>?/|:;";
    const DOSTextSnapshot snap = s.ctx.screen().snapshot();
    for (int c = 0; c < 80; ++c) {
        for (int r = 0; r < 25; ++r) {
            const DOSCell& cell = snap.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (cell.character == ' ') continue;
            ASSERT_EQ(c % 2, 0) << "glyph in screen column " << c + 1;
            ASSERT_NE(glyphs.find(static_cast<char>(cell.character)), std::string::npos);
            const bool lowest =
                r == 24 ||
                snap.cells[static_cast<std::size_t>(r + 1)][static_cast<std::size_t>(c)].character == ' ';
            // A trail that catches up with the one below may leave its head inside the run.
            EXPECT_TRUE(cell.foreground == LinuxColour::lightGreen || cell.foreground == LinuxColour::white);
            if (lowest && r < 24) {
                EXPECT_EQ(cell.foreground, LinuxColour::white) << c << "," << r;
            }
        }
    }
}

} // namespace

TEST(LinuxMatrix, TrailsFallInTheOddColumnsUntilAKey) {
    Server s;
    s.ctx.settingsValue.warpFactor = 1;
    int checks = 0;
    for (long long t : {1000, 5000, 12000, 20000})
        s.ctx.at(t, [&] {
            ++checks;
            expectTrails(s);
        });
    s.ctx.keyAt(22010, DOSKey::ch('l'));
    s.run("cmatrix");
    EXPECT_EQ(checks, 4);
    // Within a frame of the key, which waits for the prompt.
    EXPECT_LE(s.ctx.nowMs(), 22010 + 50);
    EXPECT_TRUE(s.ctx.keyboard().keypressed());
    EXPECT_EQ(s.row(1), "");
    EXPECT_TRUE(s.ctx.screen().cursorVisible());
}

TEST(LinuxMatrix, EndsAfterFiveHundredFrames) {
    Server s;
    s.ctx.settingsValue.warpFactor = 1;
    s.ctx.keyboard().inject(DOSKey::ch('x')); // typed before: flushed, not an end
    s.ctx.interrupted = true;                 // cleared at the start
    s.run("cmatrix");
    EXPECT_EQ(s.ctx.nowMs(), 500 * 50);
    EXPECT_FALSE(s.ctx.keyboard().keypressed());
    // The fastest warp skips the waits but still gives each frame its millisecond.
    Server fast;
    fast.run("cmatrix");
    EXPECT_EQ(fast.ctx.nowMs(), 500);
}

TEST(LinuxMatrix, TrailsFallOffTheBottomInsteadOfPilingUp) {
    Server s;
    s.ctx.settingsValue.warpFactor = 1;
    // Frame by frame, how long each column's bottom cell has held a glyph without a break.
    std::array<int, 80> held{};
    int longest = 0;
    int frames = 0;
    for (long long t = 25; t < 500 * 50; t += 50)
        s.ctx.at(t, [&] {
            ++frames;
            const DOSTextSnapshot snap = s.ctx.screen().snapshot();
            for (std::size_t c = 0; c < 80; ++c) {
                held[c] = snap.cells[24][c].character == ' ' ? 0 : held[c] + 1;
                longest = std::max(longest, held[c]);
            }
        });
    s.run("cmatrix");
    EXPECT_EQ(frames, 500);
    // A trail keeps at most 25 cells and its head, and the slowest column moves every third
    // frame: past that, a glyph at the bottom means the trail stopped there.
    EXPECT_GT(longest, 0);
    EXPECT_LE(longest, 26 * 3);
}
