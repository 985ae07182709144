// SPDX-License-Identifier: GPL-2.0-or-later
// RazuDevaders on a machine in virtual time: font and sprites, the title, the frame loop with
// its keys, the head-up line read back from the pixels, and hashes of frames at known steps.
// Set PELMORA_FRAME_DIR to get the frames as PNG files for a person to look at.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DOSColors.hpp"
#include "RazuDevadersProgram.hpp"
#include "machine/test_boot_support.hpp"

namespace {

using boot_test::Machine;

// Plays the program on a machine whose clock is virtual and checks what reaches the screen, the
// keyboard and the sound device. Keys, snapshots and other events are scheduled by millisecond
// first, because the call that runs the game returns only when the game has ended; the snapshots
// then wait in a map under their time. Other tests skip the shell: they enter pixel mode, draw
// through a program object, present the canvas and grab the result. A grabbed frame holds colour
// numbers and can be counted, hashed or read back as text.
struct Frame {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
    // Neither this nor at() checks its range, so callers keep their coordinates inside the frame.
    // Both corners are included: 0, 0, 319, 199 is the full screen.
    int count(int x0, int y0, int x1, int y1, std::uint8_t color) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += at(x, y) == color;
        return n;
    }
    // Bytes are xored in and multiplied one after the other, wrapping at 64 bits, so the order of
    // the pixels counts as well as their values. The numbers expected in the tests hold only for
    // this start value and multiplier.
    std::uint64_t hash() const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint8_t b : px)
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
    // Text drawn at scale 1 in one colour, read back glyph by glyph ('~' for no match).
    std::string read(int x, int y, int n, std::uint8_t color) const {
        // The pixels of the asked colour are packed with the leftmost in the top bit, the way the
        // font stores its rows, and the result is looked up in the font. Other colours are
        // ignored, so a cell with none of the asked colour reads as a space.
        std::string out;
        for (int i = 0; i < n; ++i) {
            InvGlyph g{};
            for (int row = 0; row < 8; ++row)
                for (int col = 0; col < 8; ++col)
                    if (at(x + 8 * i + col, y + row) == color)
                        g[static_cast<std::size_t>(row)] |= static_cast<std::uint8_t>(0x80 >> col);
            char c = '~';
            for (const auto& [ch, glyph] : invFont())
                if (glyph == g) c = ch;
            out += c;
        }
        return out;
    }
};

std::optional<Frame> grab(DOSScreen& screen) {
    // The pixels are copied, so a Frame keeps its picture after the screen changes or leaves pixel
    // mode. Callers that dereference the result at once need pixel mode to be on.
    auto f = screen.snapshotPixelFrame();
    if (!f || !f->pixels) return std::nullopt;
    return Frame{*f->pixels, f->width, f->height};
}

void writePng(const Frame& f, const std::string& name) {
    const char* dir = std::getenv("PELMORA_FRAME_DIR");
    if (!dir) return;
    FILE* file = std::fopen((std::string(dir) + "/" + name + ".png").c_str(), "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where the write structures and the
    // file are released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.w), static_cast<png_uint_32>(f.h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(f.w) * 3);
    for (int y = 0; y < f.h; ++y) {
        for (int x = 0; x < f.w; ++x) {
            const auto rgb = DOSColors::bytes(static_cast<std::uint8_t>(f.at(x, y) & 15));
            for (int k = 0; k < 3; ++k)
                row[static_cast<std::size_t>(x * 3 + k)] = rgb[static_cast<std::size_t>(k)];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The cannon's left edge from its bottom row, or -1.
int cannonX(const Frame& f) {
    // The cannon stands in rows 180 to 187 and its bottom row is empty in the first column, so the
    // first light green pixel is one to the right of its left edge: a cannon at 153 is found at
    // 154.
    for (int x = 0; x < f.w; ++x)
        if (f.at(x, 187) == 10) return x - 1;
    return -1;
}

struct Game : ::testing::Test {
    Machine m;
    std::map<long long, Frame> frames;
    // The callback runs later, while the program waits, so ms is captured by value. Without a
    // pixel picture at that moment no entry is made, and frames.at() throws in the test that asks
    // for it.
    void grabAt(long long ms) {
        m.at(ms, [this, ms] {
            if (auto f = grab(m.screen)) frames[ms] = *f;
        });
    }
    void run(const Params& params) { m.logic.shell().cmdRazuDevaders(params); }
};

// --- data ---

TEST(RazuDevadersArt, FontHasItsFiftyOneGlyphsWithBlankBottomRows) {
    const auto& font = invFont();
    EXPECT_EQ(font.size(), 51u);
    for (char c : std::string(" !.,-/:?=&()0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8E\x99\x9A"))
        ASSERT_TRUE(font.count(c)) << c;
    EXPECT_EQ(font.at('A'), (InvGlyph{0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00}));
    EXPECT_EQ(font.at('0'), (InvGlyph{0x3C, 0x66, 0x6E, 0x76, 0x66, 0x66, 0x3C, 0x00}));
    for (const auto& [c, g] : font)
        EXPECT_EQ(g[7] != 0, c == ',') << c;
    // Frame::read turns a picture back into its character, which works only while no two
    // characters share one.
    std::map<InvGlyph, char> seen;
    for (const auto& [c, g] : font)
        EXPECT_TRUE(seen.emplace(g, c).second || c == ' ') << "glyph of " << c << " repeats " << seen[g];
}

TEST(RazuDevadersArt, SpritesHaveTheirSizesColoursAndFeatures) {
    struct Case {
        const InvSprite* sprite;
        int w, h;
        std::uint8_t color;
        int eyeRow; // -1: none
    };
    const Case cases[] = {{&invAlienA0, 12, 8, 11, 2},      {&invAlienA1, 12, 8, 11, 2},
                          {&invAlienB0, 12, 8, 10, 3},      {&invAlienB1, 12, 8, 10, 3},
                          {&invAlienC0, 12, 8, 14, 2},      {&invAlienC1, 12, 8, 14, 2},
                          {&invPlayerSprite, 14, 8, 10, -1}};
    for (const Case& c : cases) {
        const InvSprite& s = *c.sprite;
        ASSERT_EQ(s.width, c.w);
        ASSERT_EQ(s.height, c.h);
        ASSERT_EQ(s.pixels.size(), static_cast<std::size_t>(c.w * c.h));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const std::uint8_t p = s.pixels[static_cast<std::size_t>(y * s.width + x)];
                const bool eye = p == 0;
                EXPECT_TRUE(p == invTransparent || p == c.color || (eye && y == c.eyeRow)) << x << "," << y;
            }
        if (c.eyeRow >= 0) {
            EXPECT_EQ(std::count(s.pixels.begin() + c.eyeRow * 12, s.pixels.begin() + c.eyeRow * 12 + 12, 0),
                      2);
        }
    }
    auto rowsDiffer = [](const InvSprite& a, const InvSprite& b, int row) {
        return !std::equal(a.pixels.begin() + row * 12, a.pixels.begin() + row * 12 + 12,
                           b.pixels.begin() + row * 12);
    };
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(rowsDiffer(invAlienA0, invAlienA1, row), row >= 4 && row <= 6) << row;
        EXPECT_EQ(rowsDiffer(invAlienC0, invAlienC1, row), row >= 4 && row <= 6) << row;
        EXPECT_EQ(rowsDiffer(invAlienB0, invAlienB1, row), row >= 1) << row;
    }
    std::string player;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 14; ++x)
            player += invPlayerSprite.pixels[static_cast<std::size_t>(y * 14 + x)] == 10 ? '#' : '.';
        player += '\n';
    }
    EXPECT_EQ(player, "......##......\n......##......\n...########...\n..##########..\n"
                      ".############.\n.############.\n.############.\n.############.\n");
    const InvSprite& ufo = invUfoSprite;
    ASSERT_EQ(ufo.width * ufo.height, 16 * 7);
    for (int x = 0; x < 16; ++x) {
        const std::uint8_t p = ufo.pixels[static_cast<std::size_t>(2 * 16 + x)];
        EXPECT_EQ(p == 14, x == 5 || x == 7 || x == 9) << x;
    }
    for (std::size_t i = 5 * 16; i < 7 * 16; ++i)
        EXPECT_EQ(ufo.pixels[i], invTransparent);
}

// --- drawing ---

TEST_F(Game, TextIsUpperCasedScaledAndClippedNeverWrapped) {
    m.screen.enterPixelMode(0, 320, 200);
    RazuDevadersProgram game(m.logic.guestContext());
    // Lower case is raised before drawing, and 0x84 becomes 0x8E, the capital A with umlaut of
    // code page 437. The tilde has no glyph and leaves its cell blank, so it reads back as a
    // space.
    game.invDrawText("a\x84~b", 0, 0, 15, 1);
    game.present();
    Frame f = *grab(m.screen);
    EXPECT_EQ(f.read(0, 0, 4, 15), "A\x8E \x42");
    game.invDrawGlyph(invFont().at('A'), 100, 100, 12, 2);
    game.present();
    f = *grab(m.screen);
    EXPECT_EQ(f.count(100, 100, 115, 115, 12), 4 * 28); // 28 lit bits of A, 2 by 2 each
    EXPECT_EQ(f.at(106, 100), 12);                      // bit 4 of the top row at column 3
    EXPECT_EQ(f.at(107, 101), 12);
    EXPECT_EQ(f.at(105, 100), 0);
    game.canvas().fill(0);
    game.invDrawText("MM", 312, 196, 14, 1);
    game.present();
    f = *grab(m.screen);
    EXPECT_EQ(f.count(312, 196, 319, 199, 14), 22); // the top four rows of one M
    EXPECT_EQ(f.count(0, 0, 311, 199, 14), 0);      // the second one does not wrap
    game.canvas().fill(0);
    // At scale 2 a font pixel is 2 by 2, so from -4 the first two columns and rows fall outside
    // and the rest is still drawn.
    game.invDrawText("M", -4, -4, 14, 2);
    game.present();
    EXPECT_EQ(grab(m.screen)->count(0, 0, 319, 199, 14), 14 * 4); // whole squares of columns and rows 2 to 7
}

TEST_F(Game, HeadUpLineReadsBackFromThePixels) {
    m.screen.enterPixelMode(0, 320, 200);
    RazuDevadersProgram game(m.logic.guestContext());
    InvadersState s = RazuDevaders::startingState(false);
    game.rules().invInitWave(s);
    game.renderFrame(s);
    Frame f = *grab(m.screen);
    EXPECT_EQ(f.read(4, 4, 11, 15), "SCORE 00000");
    EXPECT_EQ(f.read(132, 4, 6, 15), "WAVE 1");
    EXPECT_EQ(f.read(256, 4, 7, 15), "LIVES 3");
    EXPECT_EQ(f.count(0, 14, 319, 14, 10), 320);
    EXPECT_EQ(f.count(0, 190, 319, 190, 10), 320);
    EXPECT_EQ(cannonX(f), 153);
    // Light cyan is also the colour of the top aliens, but they stand at y 32, so these 16 rows
    // hold just the four shields of 290 cells.
    EXPECT_EQ(f.count(0, 152, 319, 167, 11), 4 * 290);
    writePng(f, "razudevaders_start");

    // The score has at least five digits and grows when it needs more; the wave is stored from 0
    // and shown from 1. The ship's points show while frameTicks is below the expiry: at 10 of 11
    // they stand, at 11 they are gone.
    s.score = 123456;
    s.wave = 2;
    s.lives = 0;
    s.lastUFOPoints = 300;
    s.frameTicks = 10;
    s.lastUFOPointsExpires = 11;
    s.paused = true;
    game.renderFrame(s);
    f = *grab(m.screen);
    EXPECT_EQ(f.read(4, 4, 12, 15), "SCORE 123456");
    EXPECT_EQ(f.read(132, 4, 6, 15), "WAVE 3");
    EXPECT_EQ(f.read(256, 4, 7, 15), "LIVES 0");
    EXPECT_EQ(f.read(152, 20, 3, 4), "300");
    // The word is drawn at twice the normal size, which read() cannot decode, so a pixel count
    // over its 6 * 16 = 96 columns has to do.
    EXPECT_GT(f.count(132, 100, 227, 115, 14), 100); // PAUSED
    s.frameTicks = 11;
    game.renderFrame(s);
    EXPECT_EQ(grab(m.screen)->count(152, 20, 175, 27, 4), 0);
}

TEST_F(Game, ShotsAreABarAndAZigzagClippedAtTheEdge) {
    m.screen.enterPixelMode(0, 320, 200);
    RazuDevadersProgram game(m.logic.guestContext());
    InvadersState s;
    s.bullets = {Bullet{10, 50, -5}};
    s.alienBullets = {Bullet{100, 100, 2}, Bullet{100, 102, 2}, Bullet{319, 198, 2}};
    game.invRenderBullets(s);
    game.present();
    Frame f = *grab(m.screen);
    EXPECT_EQ(f.count(10, 50, 10, 53, 15), 4);
    // p = 0: top half at x, bottom half at x + 1; p = 2: the other way round.
    EXPECT_EQ(f.count(100, 100, 100, 101, 14) + f.count(101, 102, 101, 103, 14), 4);
    // The two shots overlap: 101, 102 and 101, 103 are the lower half of the first and the upper
    // half of the second, so both sums count them.
    EXPECT_EQ(f.count(101, 102, 101, 103, 14) + f.count(100, 104, 100, 105, 14), 4);
    // The shot in the corner keeps its upper half, rows 198 and 199 of column 319; the lower half
    // would be at column 320, below the last row.
    EXPECT_EQ(f.count(318, 198, 319, 199, 14), 2);
}

TEST_F(Game, GameOverBoxFramesItsTextInYellow) {
    m.screen.enterPixelMode(0, 320, 200);
    RazuDevadersProgram game(m.logic.guestContext());
    InvadersState s = RazuDevaders::startingState(false);
    game.rules().invInitWave(s);
    s.lives = 0;
    game.renderFrame(s);
    game.invRenderGameOver();
    game.present();
    Frame f = *grab(m.screen);
    writePng(f, "razudevaders_game_over");
    // The border is 2 pixels thick: 204 * 64 less 200 * 60 is 1056. The exact count also shows
    // that no yellow alien is left visible inside the box.
    EXPECT_EQ(f.count(58, 68, 261, 131, 14), 204 * 64 - 200 * 60);
    EXPECT_EQ(f.count(60, 70, 259, 129, 11) + f.count(60, 70, 259, 129, 10), 0); // the swarm is covered
    EXPECT_EQ(f.read(84, 110, 18, 15), "PLAY AGAIN ? Y / N");
    EXPECT_GT(f.count(100, 80, 243, 95, 4), 200);
    // The hash covers the whole picture, so a wanted change of art, text or layout needs a new
    // number here; the PNG written above lets a person judge the picture first.
    EXPECT_EQ(f.hash(), 11871094285823156785ull);
}

TEST_F(Game, ExplosionFlashesYellowRedBlackInThreeWaits) {
    m.screen.enterPixelMode(0, 320, 200);
    RazuDevadersProgram game(m.logic.guestContext());
    for (long long ms : {40, 120, 200})
        grabAt(ms);
    // The flash is the cannon's box with 2 pixels more on each side: at x 1 that is -1 to 16, cut
    // to 0 to 16, by rows 178 to 189. The snapshots fall in the middle of the three 80 ms phases.
    game.explode(1);
    EXPECT_EQ(m.nowMs(), 3 * 80); // three waits of 80 ms at warp 1
    const std::uint8_t colours[] = {14, 4, 0};
    int i = 0;
    for (long long ms : {40, 120, 200}) {
        const Frame& f = frames.at(ms);
        EXPECT_EQ(f.count(0, 178, 16, 189, colours[i]), 17 * 12) << ms;
        EXPECT_EQ(f.at(17, 178), 0) << ms;
        ++i;
    }
}

// --- the program ---

TEST_F(Game, TitleGivesUpAfterThirtySecondsAlsoForTheBot) {
    m.screen.writeln("C:\\>VI AUTO");
    const DOSTextSnapshot before = m.screen.snapshot();
    for (const Params& params : {Params{}, Params{"AUTO"}}) {
        const long long start = m.nowMs();
        run(params);
        EXPECT_GE(m.nowMs() - start, 30000);
        EXPECT_LT(m.nowMs() - start, 30100);
        EXPECT_FALSE(m.screen.pixelModeActive());
        EXPECT_EQ(m.screen.snapshot().cells, before.cells);
    }
}

TEST_F(Game, TitleBlinksItsPromptAndShowsTheCreditFirst) {
    // Frame k of the title is drawn at 33 (k - 1) ms.
    for (long long ms : {100, 500, 1000, 2100})
        grabAt(ms);
    grabAt(40); // frame 2: is the title drawn in pixel mode at 320 by 200, no palette?
    m.at(40, [this] {
        auto f = m.screen.snapshotPixelFrame();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->width, 320);
        EXPECT_EQ(f->height, 200);
        EXPECT_FALSE(f->palette);
        EXPECT_FALSE(f->aspect);
    });
    // The first Escape is taken by the title and starts the game; the second ends it. Both come
    // after the last snapshot.
    m.keyAt(2200, DOSKey::escape());
    m.keyAt(2300, DOSKey::escape());
    run({});
    auto prompt = [](const Frame& f) { return f.count(0, 180, 319, 187, 14); };
    auto credit = [](const Frame& f) { return f.count(0, 192, 319, 199, 11); };
    EXPECT_GT(prompt(frames.at(100)), 50);
    EXPECT_EQ(prompt(frames.at(500)), 0);
    EXPECT_GT(prompt(frames.at(1000)), 50);
    EXPECT_GT(credit(frames.at(1000)), 50);
    EXPECT_LT(credit(frames.at(2100)), 5);
    const Frame& title = frames.at(100);
    const int promptX = (320 - 21 * 8) / 2;
    EXPECT_EQ(title.read(promptX, 180, 21, 14), "PRESS ANY KEY TO PLAY");
    EXPECT_EQ(title.read((320 - 11 * 8) / 2, 46, 11, 15), "FOR PELMORA");
    EXPECT_EQ(title.read(128, 118, 12, 10), "=  20 POINTS"); // stars never use light green
    writePng(frames.at(1000), "razudevaders_title");
    EXPECT_EQ(frames.at(1000).hash(), 12227802743382297304ull);
}

TEST_F(Game, FirstKeyOnTheTitleIsConsumedAndStartsTheGameEvenEscape) {
    m.keyAt(100, DOSKey::escape());
    grabAt(1000);
    m.keyAt(1500, DOSKey::ch('q'));
    run({});
    EXPECT_GE(m.nowMs(), 1500);
    EXPECT_LT(m.nowMs(), 1600);
    EXPECT_EQ(frames.at(1000).read(4, 4, 5, 15), "SCORE");
    EXPECT_FALSE(m.keyboard.keypressed());
    EXPECT_FALSE(m.screen.pixelModeActive());
}

TEST_F(Game, GameRunsThirtyFramesASecondByTheInjectedClock) {
    // The game starts at 132 ms (the title's fifth frame); frame 30 comes at about 1099 ms.
    m.keyAt(100, DOSKey::ch(' '));
    grabAt(1050);
    grabAt(1150);
    m.keyAt(1200, DOSKey::escape());
    run({});
    // In rows 32 to 39 light cyan belongs to the top aliens, whose pictures begin with two empty
    // columns: an alien at 24 is found at 26, and one step of 4 later at 30.
    auto leftmostTopRow = [](const Frame& f) {
        for (int x = 0; x < 320; ++x)
            if (f.count(x, 32, x, 39, 11)) return x;
        return -1;
    };
    EXPECT_EQ(leftmostTopRow(frames.at(1050)), 26);
    EXPECT_EQ(leftmostTopRow(frames.at(1150)), 30);
}

TEST_F(Game, CannonFollowsHeldArrowsOrTheBot) {
    struct Case {
        Params params;
        bool holdRight;
        bool moves;
    };
    // The word for the bot is taken in any mix of case and also as the second parameter; AUTO and
    // AutoRun count, a longer word such as AUTOMATIC does not.
    const Case cases[] = {{{}, false, false},
                          {{}, true, true},
                          {{"x", "auto"}, false, true},
                          {{"AutoRun"}, false, true},
                          {{"AUTOMATIC"}, false, false}};
    for (const Case& c : cases) {
        frames.clear();
        const long long t = m.nowMs();
        m.keyAt(t + 100, DOSKey::ch('s'));
        if (c.holdRight) m.at(t + 500, [this] { m.keyboard.setHeld(DOSExtendedKey::right, true); });
        grabAt(t + 3000);
        // By now the arrow has been down for some 75 frames at 3 pixels each, more than the 145
        // pixels to the limit. It is released here so that the next case starts with no key held.
        m.at(t + 3100, [this] {
            m.keyboard.setHeld(DOSExtendedKey::right, false);
            m.keyboard.inject(DOSKey::ch('Q'));
        });
        run(c.params);
        const int x = cannonX(frames.at(t + 3000));
        EXPECT_EQ(x != 153, c.moves) << c.params.size();
        if (c.holdRight) {
            EXPECT_EQ(x, 298);
        }
    }
}

TEST_F(Game, PauseFreezesThePictureAndTwoPsInOneFrameCancel) {
    m.keyAt(100, DOSKey::ch(' '));
    m.keyAt(1000, DOSKey::ch('p'));
    grabAt(1100);
    grabAt(3100);
    // The order matters: the q arrives while the game is still paused and is dropped, then the P
    // ends the pause. That the clock reaches 3500 below shows that the q did not end the game.
    m.at(3200, [this] {
        m.keyboard.inject(DOSKey::ch('q')); // ignored while paused
        m.keyboard.inject(DOSKey::ch('P'));
    });
    m.at(3300, [this] {
        m.keyboard.inject(DOSKey::ch('p'));
        m.keyboard.inject(DOSKey::ch('p'));
    });
    grabAt(3400);
    m.keyAt(3500, DOSKey::escape());
    run({});
    EXPECT_GT(frames.at(1100).count(132, 100, 227, 115, 14), 100);
    EXPECT_EQ(frames.at(1100).hash(), frames.at(3100).hash());
    EXPECT_LT(frames.at(3400).count(132, 100, 227, 115, 14), 100); // no PAUSED
    EXPECT_GE(m.nowMs(), 3500);
}

TEST_F(Game, BotFramesAreTheSameEveryRun) {
    m.keyAt(100, DOSKey::enter());
    for (long long ms : {2000, 20000})
        grabAt(ms);
    m.keyAt(20100, DOSKey::escape());
    run({"AUTO"});
    writePng(frames.at(20000), "razudevaders_bot");
    // The bot's play hangs on the random draws and on the clock, so an added draw or a shifted
    // frame in the rules can change these numbers, the later one above all.
    EXPECT_EQ(frames.at(2000).hash(), 11251797170822188140ull);
    EXPECT_EQ(frames.at(20000).hash(), 13937270214510328967ull);
}

TEST_F(Game, StopEndsTheGameAndLeavesPixelMode) {
    m.keyAt(100, DOSKey::ch(' '));
    m.at(2000, [this] { m.logic.stop(); });
    run({});
    EXPECT_LT(m.nowMs(), 2000 + 200 + 100); // stop()'s own 200 ms, then within a frame or two
    EXPECT_FALSE(m.screen.pixelModeActive());
}

TEST_F(Game, ReplayAnswersByKey) {
    struct Case {
        std::vector<DOSKey> keys;
        bool again;
    };
    const Case cases[] = {{{DOSKey::ch('Y')}, true},
                          {{DOSKey::ch('y')}, true},
                          {{DOSKey::enter()}, true},
                          {{DOSKey::ch('N')}, false},
                          {{DOSKey::ch('n')}, false},
                          {{DOSKey::ch('Q')}, false},
                          {{DOSKey::ch('q')}, false},
                          {{DOSKey::escape()}, false},
                          {{DOSKey::ch(' '), DOSKey::ext(DOSExtendedKey::left), DOSKey::ch('y')}, true}};
    m.screen.enterPixelMode(0, 320, 200);
    RazuDevadersProgram game(m.logic.guestContext());
    for (const Case& c : cases) {
        // In the cases that expect false, this early y would give true if it were still in the
        // buffer, so they show that it is thrown away.
        m.keyboard.inject(DOSKey::ch('y')); // typed before the question: flushed
        const long long t = m.nowMs();
        for (const DOSKey& k : c.keys)
            m.keyAt(t + 200, k);
        EXPECT_EQ(game.invWaitForReplay(), std::optional<bool>(c.again));
        EXPECT_LT(m.nowMs() - t, 300);
    }
}

TEST_F(Game, ReplayGivesUpOnlyWhileAutorunIsOn) {
    m.screen.enterPixelMode(0, 320, 200);
    RazuDevadersProgram game(m.logic.guestContext());
    // The time limit follows autoTypeStart in seconds but is at least 5, so a setting of 3 still
    // waits 5 s. With autorun off the question is still open after 100 s, and a stop gives no
    // value at all, which is not the same as the answer no.
    const struct {
        int autoTypeStart;
        long long seconds;
    } cases[] = {{15, 15}, {3, 5}};
    for (const auto& c : cases) {
        m.logic.runSettings().autoTypeStart = c.autoTypeStart;
        const long long t = m.nowMs();
        EXPECT_EQ(game.invWaitForReplay(), std::optional<bool>(false));
        EXPECT_GT(m.nowMs() - t, c.seconds * 1000);
        EXPECT_LT(m.nowMs() - t, c.seconds * 1000 + 50);
    }
    m.logic.runSettings().autorunEnabled = false;
    const long long t = m.nowMs();
    m.keyAt(t + 100000, DOSKey::ch('Y'));
    EXPECT_EQ(game.invWaitForReplay(), std::optional<bool>(true));
    EXPECT_GE(m.nowMs() - t, 100000);
    m.at(m.nowMs() + 500, [this] { m.logic.stop(); });
    EXPECT_EQ(game.invWaitForReplay(), std::nullopt);
}

TEST_F(Game, ReplayAtHighWarpPollsWithoutSpinning) {
    m.screen.enterPixelMode(0, 320, 200);
    RazuDevadersProgram game(m.logic.guestContext());
    m.logic.runSettings().warpFactor = 9;
    const long long t = m.nowMs();
    // Virtual time moves only while the program waits, so polls that waited 0 ms at warp 9 would
    // not get as far as this key. The bound of 1010 asks for an answer within 10 ms of it.
    m.keyAt(t + 1000, DOSKey::ch('n'));
    EXPECT_EQ(game.invWaitForReplay(), std::optional<bool>(false));
    EXPECT_LT(m.nowMs() - t, 1010);
}

} // namespace

namespace {

TEST_F(Game, ShellVerbsStartTheGame) {
    for (const char* verb : {"RAZUDEV", "VI", "VI.EXE"}) {
        frames.clear();
        const long long t = m.nowMs();
        m.keyAt(t + 100, DOSKey::ch('x'));
        grabAt(t + 300);
        m.keyAt(t + 500, DOSKey::ch('q'));
        m.logic.shell().executeCommand(verb, {});
        EXPECT_EQ(frames.at(t + 300).read(4, 4, 11, 15), "SCORE 00000") << verb;
        EXPECT_FALSE(m.screen.pixelModeActive());
    }
}

} // namespace

namespace {

TEST(RazuDevadersSound, ShotSoundsThroughTheDeviceOnlyWhileTheEffectIsOn) {
    struct Case {
        bool master, effect;
        bool heard;
    };
    // Sound needs both the master switch and this game's own effect; either one off gives silence.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        Machine machine;
        auto out = machine.attachSound();
        machine.logic.runSettings().soundEnabled = c.master;
        machine.logic.runSettings().soundEffects[SoundEffect::dosRazuDevaders] = c.effect;
        std::vector<float> pcm;
        machine.keyAt(100, DOSKey::ch('x'));
        machine.keyAt(300, DOSKey::ch(' '));
        // The pull takes 2000 samples, more than the 1323 of the tone, so the end of the tone is
        // inside it and the count below also bounds its length.
        machine.at(360, [&] { pcm = out->pull(2000); });
        machine.keyAt(400, DOSKey::escape());
        machine.logic.shell().cmdRazuDevaders({});
        const auto lit = std::count_if(pcm.begin(), pcm.end(), [](float s) { return s != 0.0f; });
        if (c.heard) {
            EXPECT_GT(lit, 1200); // 30 ms of 1200 Hz: 1323 samples, the last twentieth fading
            EXPECT_LE(lit, 1323);
            EXPECT_GT(pcm[0], 0.0f);
            EXPECT_LT(pcm[20], 0.0f); // past half of the 36.75-sample period
        } else {
            EXPECT_EQ(lit, 0);
        }
    }
}

} // namespace
