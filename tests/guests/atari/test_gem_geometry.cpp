// SPDX-License-Identifier: GPL-2.0-or-later
// Window geometry: views, scroll range, slider, entries, drag limits and the growing outline.
#include <gtest/gtest.h>

#include "GemTestSupport.hpp"
#include "atari/GemGeometry.hpp"

namespace {

using namespace GemGeometry;

TEST(GemGeometry, ViewsScrollRangesAndSliders) {
    const struct {
        GemRect frame;
        int count;
        bool text;
        int scroll;
        int visible, columns, maxScroll;
        GemRect slider; // relative to the frame's x, y
    } cases[] = {
        // A new window on A:\ as icons: 5 by 4 icons, nothing to scroll, the slider fills the track.
        {{104, 36, 456, 300}, 10, false, 0, 4, 5, 0, {437, 58, 18, 203}},
        // GAMES as text: 14 lines visible.
        {{104, 36, 456, 300}, 5, true, 0, 14, 1, 0, {437, 58, 18, 203}},
        // A 200 by 120 text window on A:\: 3 of 10 lines, the slider raised to 16 pixels.
        {{10, 30, 200, 120}, 10, true, 0, 3, 1, 7, {181, 58, 18, 16}},
        {{10, 30, 200, 120}, 10, true, 7, 3, 1, 7, {181, 65, 18, 16}},
        {{10, 30, 200, 120}, 10, true, 3, 3, 1, 7, {181, 61, 18, 16}}, // 3/7 of 7 = 3
        // Full size: 7 by 6 icons or 19 lines.
        {{0, 20, 640, 380}, 10, false, 0, 6, 7, 0, {621, 58, 18, 283}},
        {{0, 20, 640, 380}, 40, true, 0, 19, 1, 21, {621, 58, 18, 134}}, // 283 * 19/40 = 134.4
        {{0, 20, 640, 380}, 40, true, 21, 19, 1, 21, {621, 207, 18, 134}},
        // Smaller than one row or column still shows one; the track never falls below a pixel.
        {{0, 20, 100, 70}, 10, false, 0, 1, 1, 9, {81, 58, 18, 1}},
        {{0, 20, 200, 120}, 10, false, 0, 1, 2, 4, {181, 58, 18, 16}}, // 23 * 1/5 rounds to 5, raised
        // An empty folder.
        {{104, 36, 456, 300}, 0, true, 0, 14, 1, 0, {437, 58, 18, 203}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.frame.w << "x" << c.frame.h << " n" << c.count << " scroll" << c.scroll);
        EXPECT_EQ(visibleRows(c.frame, c.text), c.visible);
        EXPECT_EQ(columns(c.frame, c.text), c.columns);
        EXPECT_EQ(maxScroll(c.frame, c.count, c.text), c.maxScroll);
        const GemRect s = vSlider(c.frame, c.scroll, c.count, c.text);
        EXPECT_EQ(s, (GemRect{c.frame.x + c.slider.x, c.frame.y + c.slider.y, c.slider.w, c.slider.h}));
    }
}

TEST(GemGeometry, ScrollClampsAndPages) {
    const GemRect small{10, 30, 200, 120};
    EXPECT_EQ(clampScroll(-3, small, 10, true), 0);
    EXPECT_EQ(clampScroll(9, small, 10, true), 7);
    EXPECT_EQ(clampScroll(4, small, 10, true), 4);
    EXPECT_EQ(clampScroll(4, small, 2, true), 0);
    const struct {
        int h;
        bool text;
        int page;
    } pages[] = {{300, true, 14}, {83, true, 1},   {82, true, 1},   {120, true, 3},
                 {300, false, 4}, {119, false, 1}, {118, false, 1}, {380, false, 6}};
    for (const auto& p : pages)
        EXPECT_EQ(pageRows({0, 20, 300, p.h}, p.text), p.page) << p.h << " " << p.text;
}

TEST(GemGeometry, EntryRectanglesAndTheirHits) {
    const GemRect f{104, 36, 456, 300};
    // Text view: the fifteenth line is drawn although only fourteen count for scrolling.
    EXPECT_EQ(entryRect(f, 0, 14, true), (GemRect{105, 36 + 267, 435, 16}));
    EXPECT_FALSE(entryRect(f, 0, 15, true));
    // The row just above the first visible one has no rectangle.
    EXPECT_FALSE(entryRect(f, 1, 0, true));
    EXPECT_EQ(entryRect(f, 1, 1, true), (GemRect{105, 79, 435, 16}));
    // Icon view: five columns.
    EXPECT_EQ(entryRect(f, 0, 0, false), (GemRect{113, 83, 72, 43}));
    EXPECT_EQ(entryRect(f, 0, 7, false), (GemRect{113 + 160, 83 + 52, 72, 43}));
    EXPECT_FALSE(entryRect(f, 1, 3, false));
    EXPECT_EQ(entryRect(f, 1, 5, false), (GemRect{113, 83, 72, 43}));

    const GemRect cell{113, 83, 72, 43};
    const struct {
        int dx, dy;
        bool hit;
    } points[] = {{5, 5, false},   {5, 35, true},  {20, 0, true},   {51, 31, true}, {52, 10, false},
                  {30, 32, false}, {71, 42, true}, {72, 40, false}, {0, 33, true},  {19, 31, false}};
    for (const auto& p : points) {
        EXPECT_EQ(hitsEntry(cell, cell.x + p.dx, cell.y + p.dy, false), p.hit) << p.dx << "," << p.dy;
        EXPECT_EQ(hitsEntry(cell, cell.x + p.dx, cell.y + p.dy, true),
                  cell.contains(cell.x + p.dx, cell.y + p.dy));
    }
}

TEST(GemGeometry, MoveAndSizeLimits) {
    const GemRect w{104, 36, 456, 300};
    const struct {
        int px, py, grabX, grabY;
        int x, y;
    } moves[] = {
        {300, 100, 50, 10, 250, 90}, {10, 5, 50, 10, 0, 20},   {700, 500, 50, 10, 580, 360},
        {630, 380, 0, 0, 580, 360},  {60, 30, 50, 10, 10, 20}, {-5, 399, 0, 0, 0, 360},
    };
    for (const auto& m : moves) {
        const GemRect r = moveOutline(w, m.px, m.py, m.grabX, m.grabY);
        EXPECT_EQ(r, (GemRect{m.x, m.y, 456, 300})) << m.px << "," << m.py;
    }
    const struct {
        GemRect outline;
        int px, py;
        int w, h;
    } sizes[] = {
        {w, 400, 300, 306, 274},
        {w, 20, 20, 200, 120},                      // left of and above its own corner
        {w, 639, 399, 536, 364},                    // up to the screen's edge, not past it
        {{500, 300, 200, 120}, 639, 399, 140, 100}, // the edge nearer than the minimum
        {w, 303, 155, 209, 129},
    };
    for (const auto& s : sizes) {
        const GemRect r = sizeOutline(s.outline, s.px, s.py);
        EXPECT_EQ(r, (GemRect{s.outline.x, s.outline.y, s.w, s.h})) << s.px << "," << s.py;
    }
}

TEST(GemGeometry, GrowingOutline) {
    const GemRect from{28, 28, 32, 32}, to{104, 36, 456, 300};
    EXPECT_EQ(growStep(from, to, 1), (GemRect{38, 29, 85, 66}));
    EXPECT_EQ(growStep(from, to, 4), (GemRect{66, 32, 244, 166}));
    EXPECT_EQ(growStep(from, to, 8), to);
    // Halves away from zero on the way down too.
    EXPECT_EQ(growStep({100, 100, 50, 50}, {81, 100, 50, 50}, 4).x, 90); // -9.5 -> -10
    EXPECT_EQ(newWindowFrame(3), (GemRect{164, 96, 456, 300}));
}

TEST(GemGeometry, FullSizeToggleAndItsRestore) {
    gem_test::Desk d;
    d.openWindow();
    const GemRect before = d.s.windows[0].frame;
    d.s.toggleFull(0);
    EXPECT_EQ(d.s.windows[0].frame, (GemRect{0, 20, 640, 380}));
    EXPECT_EQ(d.s.windows[0].restore, before);
    d.s.toggleFull(0);
    EXPECT_EQ(d.s.windows[0].frame, before);
    EXPECT_FALSE(d.s.windows[0].restore);
    // Moving a full-size window makes its new frame the normal one.
    d.s.toggleFull(0);
    d.s.drag = GemDrags::Move{d.s.windows[0].id, 30, 10, d.s.windows[0].frame};
    d.pointAt(130, 60);
    d.s.buttonReleased();
    EXPECT_EQ(d.s.windows[0].frame, (GemRect{100, 50, 640, 380}));
    EXPECT_FALSE(d.s.windows[0].restore);
    d.s.toggleFull(0);
    EXPECT_EQ(d.s.windows[0].restore, (GemRect{100, 50, 640, 380}));
}

TEST(GemGeometry, ResizingClampsTheScroll) {
    gem_test::Desk d;
    d.s.viewAsText = true;
    d.openWindow("A:\\").frame = {10, 30, 200, 120};
    d.s.windows[0].scroll = 7;
    d.s.drag = GemDrags::Size{d.s.windows[0].id, d.s.windows[0].frame};
    d.pointAt(400, 300);
    d.s.buttonReleased();
    EXPECT_EQ(d.s.windows[0].frame, (GemRect{10, 30, 400, 280}));
    EXPECT_EQ(d.s.windows[0].scroll, 0); // 13 lines show all ten
}

} // namespace
