// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "DOSView.hpp"
#include "HostFakes.hpp"

namespace {

struct ViewFixture {
    Trace trace;
    FakeTimers timers{trace};
    DOSScreen screen;
    DOSFont font;
    DOSView view{screen, font, timers};
    std::vector<ViewRect> repaints;
    std::vector<double> repaintTimes; // of each of `repaints`

    ViewFixture() {
        view.setBounds(1920, 1080);
        // The worker's change reaches the view as the host's main queue would bring it.
        screen.setChangeHandler([this] { view.screenChanged(); });
        view.setNeedsDisplay([this](const ViewRect& r) {
            repaints.push_back(r);
            repaintTimes.push_back(timers.monotonicSeconds());
        });
        view.startRendering();
        view.picture(); // the first redraw shows the screen as it is
    }
    // Frames of 1/30 s pass.
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            timers.advance(1.0 / 30);
    }
    // The window's paint: the scaled picture `kept` follows the scroll, then the damage it
    // answers.
    PixelAreas paint(ScaledPicture& kept) {
        const DOSView::Picture p = view.picture();
        const int by = view.takeScroll();
        const auto damage = view.takeDamage();
        kept.update(*p.image, p.rect.width, p.rect.height, damage, by);
        return damage;
    }
    // The redraws that asked for repaints since the `from`th repaint (one may ask for several).
    std::size_t framesSince(std::size_t from) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < repaintTimes.size(); ++i)
            n += i == from || repaintTimes[i] != repaintTimes[i - 1];
        return n;
    }
};

bool covers(const ViewRect& r, double x, double y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

TEST(ScreenView, CursorPhaseChangesEveryHalfSecond) {
    ViewFixture f;
    std::vector<bool> phases;
    for (const double step : {0.49, 0.02, 0.47, 0.04, 0.45, 0.04})
        phases.push_back((f.timers.advance(step), f.view.blinkState));
    EXPECT_EQ(phases, (std::vector<bool>{true, false, false, true, true, false}));
}

TEST(ScreenView, UnchangedScreenAsksForNoRepaintExceptTheBlink) {
    ViewFixture f;
    f.ticks(14);
    EXPECT_TRUE(f.repaints.empty());
    f.timers.advance(0.05); // half a second: the cursor goes off: only its cell, on a 1920x1080 view
                            // at 2.6875 points per pixel
    ASSERT_EQ(f.repaints.size(), 1u);
    const ViewRect r = f.repaints[0];
    EXPECT_TRUE(covers(r, 100 + 4 * 2.6875, 2 + 14 * 2.6875));
    EXPECT_LE(r.width, 8 * 2.6875 + 6);
    EXPECT_LE(r.height, 16 * 2.6875 + 6);

    f.screen.cursoroff(); // hidden while its phase is off: nothing to repaint
    f.ticks(10);
    EXPECT_EQ(f.repaints.size(), 1u);
    f.ticks(30); // both phases pass without a visible cursor
    EXPECT_EQ(f.repaints.size(), 1u);
}

TEST(ScreenView, NothingIsScheduledWhileNothingChanges) {
    // Without a cursor to blink no timer runs and no redraw waits. After the quiet the first
    // change is drawn at once, the writes in the rest of its frame in one redraw after it, and
    // then nothing is scheduled again.
    const auto putChar = [](DOSScreen& s, int i) { s.putChar('A' + i, 1 + i, 3, 7, 0); };
    const struct {
        const char* name;
        std::function<void(DOSScreen&)> rest;
        std::function<void(DOSScreen&, int)> write;
    } cases[] = {
        {"text without cursor", [](DOSScreen& s) { s.cursoroff(); }, putChar},
        {"cursor off the grid", [](DOSScreen& s) { s.lock()->_cursorX = 81; }, putChar},
        {"pixel frame", [](DOSScreen& s) { s.enterPixelMode(1, 320, 200); },
         [](DOSScreen& s, int i) { s.setPixel(i, 3, 14); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        c.rest(f.screen);
        f.ticks(1);
        f.ticks(1);
        EXPECT_EQ(f.timers.pending(), 0);
        const std::size_t repaints = f.repaints.size();
        f.ticks(90);
        EXPECT_EQ(f.repaints.size(), repaints);

        for (int i = 0; i < 20; ++i)
            c.write(f.screen, i);
        EXPECT_EQ(f.repaints.size(), repaints + 1);
        EXPECT_EQ(f.timers.pending(), 1);
        f.ticks(1);
        EXPECT_EQ(f.repaints.size(), repaints + 2);
        // One more frame looks for further writes, and finds none.
        f.ticks(1);
        EXPECT_EQ(f.repaints.size(), repaints + 2);
        EXPECT_EQ(f.timers.pending(), 0);
        // The next write after that is drawn at once again.
        c.write(f.screen, 20);
        EXPECT_EQ(f.repaints.size(), repaints + 3);
    }
}

TEST(ScreenView, StreamingOutputWakesTheViewOnlyAtItsStart) {
    // The worker calls the change handler on its own thread, a wakeup of the main thread each:
    // while the screen changes frame after frame, the view looks at each frame's end anyway.
    ViewFixture f;
    int wakeups = 0;
    f.screen.setChangeHandler([&] {
        ++wakeups;
        f.view.screenChanged();
    });
    f.screen.cursoroff();
    f.ticks(2);
    const std::size_t before = f.repaints.size();
    for (int i = 0; i < 300; ++i) { // a line of output every 1/300 s for one second
        f.screen.putChar('a' + i % 26, 1 + i % 80, 1 + i / 80, 7, 0);
        f.timers.advance(1.0 / 300);
    }
    f.ticks(2);
    EXPECT_LE(wakeups, 3);
    EXPECT_GE(f.framesSince(before), 25u);
    EXPECT_LE(f.framesSince(before), 31u);
    // Everything written is shown.
    EXPECT_TRUE(
        f.view.picture().image->samePixels(*DOSView::renderTextFrame(f.screen, f.font, f.view.blinkState)));
}

TEST(ScreenView, ChangesAreRedrawnAtMostThirtyTimesASecond) {
    ViewFixture f;
    f.screen.cursoroff();
    f.ticks(1);
    const std::size_t before = f.repaints.size();
    for (int i = 0; i < 300; ++i) { // a change every 1/300 s for one second
        f.screen.putChar('a' + i % 26, 1 + i % 80, 5, 7, 0);
        f.timers.advance(1.0 / 300);
    }
    EXPECT_LE(f.framesSince(before), 30u);
    EXPECT_GE(f.framesSince(before), 25u);
}

TEST(ScreenView, ScrolledTextMovesThePictureAndEqualsAFullRedraw) {
    const struct {
        int lines;   // written before each redraw
        int redraws; // before the window paints
    } steps[] = {{1, 1}, {1, 1}, {3, 1}, {1, 2}, {2, 3}, {0, 1}, {24, 1}, {1, 1}};
    ViewFixture f;
    ScaledPicture kept;
    auto paint = [&] { return f.paint(kept); };
    paint();
    int line = 0;
    auto write = [&](int n) {
        for (int i = 0; i < n; ++i, ++line)
            f.screen.writeln("C:\\> line " + std::to_string(line) +
                             std::string(static_cast<std::size_t>(line % 50), '*'));
    };
    write(30); // the screen is full and has scrolled
    f.ticks(1);
    paint();
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.lines) + " lines, " + std::to_string(step.redraws) + " redraws");
        for (int i = 0; i < step.redraws; ++i) {
            f.repaints.clear();
            write(step.lines);
            f.screen.write("dir"); // typed on the new prompt line
            f.ticks(1);
            // The moved rows show everywhere on the picture: all of it is repainted, not the
            // black bars beside it.
            if (step.lines > 0 && step.lines < 24) {
                ASSERT_EQ(f.repaints.size(), 1u);
                const ViewRect content = f.view.textRect();
                EXPECT_TRUE(covers(f.repaints[0], content.x, content.y));
                EXPECT_TRUE(
                    covers(f.repaints[0], content.x + content.width - 1, content.y + content.height - 1));
                EXPECT_FALSE(covers(f.repaints[0], content.x - 10, 500));
            }
        }
        const auto damage = paint();
        const DOSView::Picture now = f.view.picture();
        ASSERT_TRUE(now.image);
        EXPECT_TRUE(now.image->samePixels(*DOSView::renderTextFrame(f.screen, f.font, f.view.blinkState)));
        ScaledPicture fresh;
        fresh.update(*now.image, now.rect.width, now.rect.height, std::nullopt);
        EXPECT_TRUE(std::equal(kept.pixels(), kept.pixels() + kept.width() * kept.height(), fresh.pixels()));
        // One line scrolled: the rows moved, and only the cursor's old cell and the prompt line
        // are drawn again.
        if (step.lines == 1 && step.redraws == 1) {
            ASSERT_TRUE(damage);
            EXPECT_LE(damage.bounding().height, 2 * 16);
        }
    }
}

// Commands typed at the prompt and answered, with the frames and the cursor's blinks falling
// anywhere between the keys: whenever the view has caught up, its picture is the screen's. (A
// cursor on the bottom row when the screen scrolled stayed drawn in the row kept below.)
TEST(ScreenView, TypingAndScrollingLeaveThePictureTheScreens) {
    const char* const commands[] = {"vol", "mem", "ver", "dir"};
    for (unsigned seed = 0; seed < 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ViewFixture f;
        std::mt19937 random(seed);
        const auto pause = [&](int mostMs) {
            f.timers.advance(static_cast<int>(random() % mostMs) / 1000.0);
        };
        const auto caughtUp = [&] {
            f.timers.advance(0.07);
            return f.view.picture().image->samePixels(
                *DOSView::renderTextFrame(f.screen, f.font, f.view.blinkState));
        };
        for (int k = 0; k < 12; ++k) {
            f.screen.write("C:\\>");
            for (const char c : std::string(commands[random() % 4])) {
                f.screen.write(std::string(1, c));
                pause(120);
            }
            f.screen.writeln();
            const int lines = static_cast<int>(random() % 6);
            for (int i = 0; i < lines; ++i) {
                f.screen.writeln(" line " + std::to_string(i) + std::string(random() % 30, '.'));
                pause(40);
            }
            f.screen.writeln();
            pause(100);
            if (random() % 3 == 0) {
                ASSERT_TRUE(caughtUp()) << "after command " << k;
            }
        }
        ASSERT_TRUE(caughtUp());
    }
}

TEST(ScreenView, ChangedCellsRepaintTheirAreaWithThePictureUpToDate) {
    ViewFixture f;
    const auto before = f.view.picture().serial;
    f.screen.gotoxy(40, 12);
    f.screen.write("Hi");
    f.ticks(1);
    // The cursor's old place (1,1) and the new text with the cursor after it (40-42,12) are far
    // apart: each is repainted on its own, and nothing between them.
    ASSERT_EQ(f.repaints.size(), 2u);
    // The text goes at 100,2, 43 device pixels to a row (2.6875 to a picture pixel).
    const auto cell = [](int col, int row) {
        return std::pair{100 + (col - 1) * 8 * 2.6875 + 1, 2 + (row - 1) * 16 * 2.6875 + 1};
    };
    const auto covered = [&](std::pair<double, double> p) {
        return std::count_if(f.repaints.begin(), f.repaints.end(),
                             [&](const ViewRect& r) { return covers(r, p.first, p.second); });
    };
    for (const auto& [col, row] : {std::pair{1, 1}, {40, 12}, {42, 12}})
        EXPECT_EQ(covered(cell(col, row)), 1) << col << "," << row;
    EXPECT_EQ(covered(cell(20, 6)), 0);
    f.view.takeDamage(); // the first picture's
    f.screen.write("!");
    f.ticks(1);
    // Damage adds up until the redraw takes it: here the cells at 42 and 43 of row 12.
    const auto damage = f.view.takeDamage();
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage, PixelAreas(PixelArea{41 * 8, 11 * 16, 2 * 8, 16}));
    EXPECT_FALSE(f.view.takeDamage());
    const auto now = f.view.picture();
    EXPECT_NE(now.serial, before);
    ASSERT_TRUE(now.image);
    EXPECT_TRUE(now.image->samePixels(*DOSView::renderTextFrame(f.screen, f.font, true)));
    f.ticks(1);
    EXPECT_EQ(f.repaints.size(), 3u);
}

// Cells changed here and there on a text screen (a progress display): only they are drawn
// again, each part on its own, and the kept scaled picture equals a fresh one.
TEST(ScreenView, TextChangedFarApartRepaintsOnlyTheChangedParts) {
    ViewFixture f;
    for (int row = 1; row <= 25; ++row)
        f.screen.fillRow(row, 14, 1, std::string(80, static_cast<char>('A' + row % 26)));
    f.screen.cursoroff();
    f.ticks(1);
    ScaledPicture kept;
    auto paint = [&] { return f.paint(kept); };
    paint();
    f.repaints.clear();
    f.screen.putChar('X', 10, 2, 15, 1); // a marker near the top
    f.screen.putChar('Y', 70, 9, 15, 1); // another in the middle
    for (int i = 0; i < 3; ++i)          // the status near the bottom
        f.screen.putChar("44%"[i], 60 + i, 22, 15, 1);
    f.ticks(1);
    const auto damage = paint();
    ASSERT_EQ(damage.size(), 3u);
    long long area = 0;
    for (const PixelArea& a : damage)
        area += static_cast<long long>(a.width) * a.height;
    EXPECT_EQ(area, (1 + 1 + 3) * 8 * 16);
    EXPECT_EQ(f.repaints.size(), 3u);
    const DOSView::Picture now = f.view.picture();
    EXPECT_TRUE(now.image->samePixels(*DOSView::renderTextFrame(f.screen, f.font, f.view.blinkState)));
    ScaledPicture fresh;
    fresh.update(*now.image, now.rect.width, now.rect.height, std::nullopt);
    EXPECT_TRUE(std::equal(kept.pixels(), kept.pixels() + kept.width() * kept.height(), fresh.pixels()));
}

TEST(ScreenView, ColumnChangeAndPixelModeRepaintEverything) {
    ViewFixture f;
    const ViewRect all{0, 0, 1920, 1080};
    f.screen.textmode(DOSTextMode::co40);
    f.ticks(1);
    ASSERT_EQ(f.repaints.size(), 1u);
    EXPECT_EQ(f.repaints.back(), all);
    EXPECT_EQ(f.view.picture().image->width, 320);
    EXPECT_EQ(f.view.picture().rect, (ViewRect{100, 2, 1720, 1075}));

    f.screen.enterPixelMode(1, 320, 200, std::nullopt, 4.0 / 3.0);
    f.ticks(1);
    ASSERT_EQ(f.repaints.size(), 2u);
    EXPECT_EQ(f.repaints.back(), all);
    const auto pic = f.view.picture();
    ASSERT_TRUE(pic.image);
    EXPECT_EQ(pic.image->width, 320);
    EXPECT_EQ(pic.rect, (ViewRect{240, 0, 1440, 1080})); // pillarboxed 4:3
}

TEST(ScreenView, PixelFrameIsConvertedOncePerGeneration) {
    ViewFixture f;
    f.screen.enterPixelMode(0, 320, 200);
    f.ticks(1);
    const auto first = f.view.picture().serial;
    f.ticks(40); // blinks do not matter in pixel mode
    EXPECT_EQ(f.view.picture().serial, first);
    EXPECT_EQ(f.repaints.size(), 1u);
    f.screen.setPixel(5, 5, 14);
    f.ticks(1);
    EXPECT_NE(f.view.picture().serial, first);
    EXPECT_EQ(f.repaints.size(), 2u);
    const auto* image = f.view.picture().image;
    ASSERT_TRUE(image);
    const std::uint8_t* p = image->data.data() + (5 * 320 + 5) * 4;
    EXPECT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}), (std::array<std::uint8_t, 3>{255, 255, 85}));
}

// A guest's frame handed over with the box it changed: only the changes in it are drawn again,
// each on its own when far apart, and the picture and its kept scaled copy equal fresh ones.
TEST(ScreenView, ChangedPixelBoxesRepaintOnlyTheirAreas) {
    constexpr int W = 640, H = 400;
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> pixels; // changed, each to its own colour
        std::size_t repaints;
    } cases[] = {
        {"one pixel", {{5, 5}}, 1},
        {"two far apart", {{10, 10}, {600, 380}}, 2},
        {"two near", {{10, 10}, {14, 12}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        f.screen.enterPixelMode(0, W, H);
        f.ticks(1);
        ScaledPicture kept;
        auto paint = [&] {
            const DOSView::Picture p = f.view.picture();
            kept.update(*p.image, p.rect.width, p.rect.height, f.view.takeDamage());
        };
        paint();
        f.repaints.clear();
        auto next = std::make_shared<std::vector<std::uint8_t>>(*f.screen.snapshotPixelFrame()->pixels);
        DOSPixelBox box;
        std::uint8_t colour = 9;
        for (const auto& [x, y] : c.pixels) {
            (*next)[y * W + x] = colour++;
            box = box.united({x, y, 1, 1});
        }
        f.screen.presentPixels(next, W, H, box);
        f.ticks(1);
        ASSERT_EQ(f.repaints.size(), c.repaints);
        for (const auto& [x, y] : c.pixels) {
            const ViewRect rect = f.view.picture().rect;
            const double vx = rect.x + (x + 0.5) * rect.width / W, vy = rect.y + (y + 0.5) * rect.height / H;
            EXPECT_TRUE(std::any_of(f.repaints.begin(), f.repaints.end(),
                                    [&](const ViewRect& r) { return covers(r, vx, vy); }));
        }
        // Nothing between the two far changes is repainted.
        for (const ViewRect& r : f.repaints)
            EXPECT_LT(r.width * r.height, 20000);
        paint();
        const DOSView::Picture now = f.view.picture();
        EXPECT_EQ(now.image->data, DOSView::makePixelImage(*f.screen.snapshotPixelFrame())->data);
        ScaledPicture fresh;
        fresh.update(*now.image, now.rect.width, now.rect.height, std::nullopt);
        EXPECT_TRUE(std::equal(kept.pixels(), kept.pixels() + kept.width() * kept.height(), fresh.pixels()));
    }
}

TEST(ScreenView, RenderingRunsOnlyBetweenStartAndStop) {
    ViewFixture f;
    EXPECT_TRUE(f.timers.hasRepeating()); // the cursor's blink
    EXPECT_EQ(f.trace, (Trace{"repeat " + seconds(0.5)}));
    f.view.startRendering(); // a second start leaves one timer
    f.screen.write("x");     // a redraw waits
    f.view.stopRendering();
    EXPECT_FALSE(f.timers.hasRepeating());
    EXPECT_FALSE(f.view.displayTimer);
    const bool phase = f.view.blinkState;
    const std::size_t repaints = f.repaints.size();
    f.ticks(30);
    f.screen.write("y");
    f.ticks(30);
    EXPECT_EQ(f.view.blinkState, phase);
    EXPECT_EQ(f.repaints.size(), repaints);
}

TEST(ScreenView, NewShowDrawsTheScreenNotTheLastPicture) {
    ViewFixture f;
    f.screen.write("old");
    f.ticks(1);
    f.view.stopRendering();
    f.screen.clrscr();
    f.view.startRendering();
    EXPECT_TRUE(
        f.view.picture().image->samePixels(*DOSView::renderTextFrame(f.screen, f.font, f.view.blinkState)));
}

} // namespace
