// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse on the desktop: clicks and double clicks, menus, window parts, dialogs, drags and
// the user's takeover from the ghost.
#include <gtest/gtest.h>

#include "GemTestSupport.hpp"
#include "atari/GemTexts.hpp"

namespace {

using gem_test::Desk;

// Drives the desktop session with pointer positions and with presses and releases, the presses
// stamped in seconds, and reads the result from its fields. A press goes to an open menu or dialog
// before windows and icons, and on a lower window it just raises that window. What takes longer is
// not carried out by the press: it is left in pending, or held in drag until the release. The last
// two tests start with a ghost desk and record real mouse events, which becomeInteractive replays
// when the user takes over.
TEST(GemInput, DoubleClickRule) {
    // Both limits are inclusive. Speed 1 allows 0.60 s between presses, 3 allows 0.40 and 5 allows
    // 0.22; the pointer may stray 4 pixels on each axis separately, so (4, 4) still pairs while
    // (5, 0) does not.
    const struct {
        int speed;
        double gap;
        int dx, dy;
        bool doubleClick;
    } cases[] = {
        {3, 0.40, 0, 0, true},  {3, 0.41, 0, 0, false}, {3, 0.2, 4, 4, true},   {3, 0.2, 5, 0, false},
        {3, 0.2, 0, -5, false}, {1, 0.60, 0, 0, true},  {1, 0.61, 0, 0, false}, {2, 0.50, 0, 0, true},
        {4, 0.30, 0, 0, true},  {4, 0.31, 0, 0, false}, {5, 0.22, 0, 0, true},  {5, 0.23, 0, 0, false},
        {0, 0.60, 0, 0, true},  {9, 0.22, 0, 0, true},  {9, 0.23, 0, 0, false}, // clamped to 1..5
    };
    for (const auto& c : cases) {
        Desk d;
        d.up();
        d.s.dblClick = c.speed;
        d.pointAt(200, 200);
        d.s.buttonPressed(50.0);
        d.s.buttonReleased();
        d.pointAt(200 + c.dx, 200 + c.dy);
        d.s.buttonPressed(50.0 + c.gap);
        // A recognized double click sets lastDownTime back to -10, while a single press leaves its
        // own time there.
        EXPECT_EQ(d.s.lastDownTime == -10.0, c.doubleClick)
            << c.speed << " " << c.gap << " " << c.dx << "," << c.dy;
    }
    // A third quick press starts a new pair.
    Desk d;
    d.up();
    d.pointAt(200, 200);
    // 1.0 and 1.1 make the pair; the reset to -10 puts the press at 1.2 more than 11 seconds from
    // its predecessor, so it counts as a first press.
    for (double t : {1.0, 1.1, 1.2}) {
        d.s.buttonPressed(t);
        d.s.buttonReleased();
    }
    EXPECT_DOUBLE_EQ(d.s.lastDownTime, 1.2);
}

TEST(GemInput, DoubleClickOnTheDriveIconOpensIt) {
    Desk d;
    d.up();
    d.clickAt(44, 44, 5.0);
    EXPECT_TRUE(d.s.icons[0].selected);
    // The first click only selects; pending is filled by the second one, 0.3 s later.
    EXPECT_FALSE(d.s.pending);
    d.clickAt(44, 44, 5.3);
    ASSERT_TRUE(d.s.pending);
    const auto* open = std::get_if<GemPendings::OpenDrive>(&*d.s.pending);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->letter, 'A');
    EXPECT_EQ(open->from, (GemRect{28, 28, 32, 32}));
    // The label strip hits too; the gap beside the picture does not.
    d.clickAt(10, 127, 9.0);
    EXPECT_TRUE(d.s.icons[1].selected);
    d.clickAt(10, 100, 12.0);
    EXPECT_FALSE(d.s.icons[1].selected);
    // Hidden icons take no clicks.
    d.s.iconsVisible = false;
    d.clickAt(44, 44, 20.0);
    EXPECT_FALSE(d.s.icons[0].selected);
}

// The top window's parts, from a press at a point relative to its frame.
TEST(GemInput, TopWindowRegions) {
    enum class Effect { parent, full, move, size, up, down, pageUp, pageDown, none, select };
    const struct {
        const char* name;
        int x, y; // from the frame's left and top (negative: from the right and bottom edges)
        Effect effect;
    } cases[] = {
        {"closer", 1, 1, Effect::parent},       {"closer corner", 18, 18, Effect::parent},
        {"fuller", -19, 1, Effect::full},       {"fuller corner", -2, 18, Effect::full},
        {"title left", 20, 5, Effect::move},    {"title right", -21, 18, Effect::move},
        {"sizer", -19, -19, Effect::size},      {"sizer corner", -2, -2, Effect::size},
        {"up arrow", -19, 39, Effect::up},      {"up arrow low", -2, 56, Effect::up},
        {"down arrow", -10, -38, Effect::down}, {"down arrow low", -10, -21, Effect::down},
        {"track top", -10, 58, Effect::pageUp}, {"track bottom", -10, -40, Effect::pageDown},
        {"frame line", 0, 100, Effect::none},   {"info line", 100, 25, Effect::none},
        {"h scroll", 100, -10, Effect::none},   {"left arrow", 5, -10, Effect::none},
        {"work area", 30, 50, Effect::select},  {"right edge line", -1, 100, Effect::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        d.up();
        d.s.viewAsText = true;
        GemWindow& w = d.openWindow("A:\\");
        w.frame = {100, 40, 300, 200}; // 8 lines of 10: room to scroll both ways
        w.scroll = 1;
        const int R = w.frame.x + w.frame.w, B = w.frame.y + w.frame.h;
        // R and B lie one pixel outside the frame, so -1 names its last pixel: with R = 400, the
        // fuller at -19 is pressed at x = 381.
        const int x = c.x >= 0 ? w.frame.x + c.x : R + c.x;
        const int y = c.y >= 0 ? w.frame.y + c.y : B + c.y;
        d.pointAt(x, y);
        d.s.buttonPressed(10.0);
        const GemWindow& after = d.s.windows.back();
        switch (c.effect) {
        case Effect::parent:
            ASSERT_TRUE(d.s.pending);
            EXPECT_TRUE(std::holds_alternative<GemPendings::Parent>(*d.s.pending));
            break;
        case Effect::full:
            EXPECT_EQ(after.frame, (GemRect{0, 20, 640, 380}));
            break;
        case Effect::move: {
            const auto* m = std::get_if<GemDrags::Move>(&d.s.drag);
            ASSERT_TRUE(m);
            // The offset of the grab from the frame's corner is kept, so that the outline doesn't
            // jump to the pointer: 20 from the left gives grabX 20.
            EXPECT_EQ(m->grabX, x - 100);
            EXPECT_EQ(m->grabY, y - 40);
            EXPECT_EQ(d.s.pointer, GemPointer::hand);
            break;
        }
        case Effect::size:
            EXPECT_TRUE(std::holds_alternative<GemDrags::Size>(d.s.drag));
            break;
        case Effect::up:
            EXPECT_EQ(after.scroll, 0);
            break;
        case Effect::down:
            EXPECT_EQ(after.scroll, 2);
            break;
        case Effect::pageUp:
            EXPECT_EQ(after.scroll, 0); // a page is 8 lines, clamped at the top
            break;
        case Effect::pageDown:
            EXPECT_EQ(after.scroll, 2); // clamped at the bottom: 10 - 8
            break;
        case Effect::none:
            EXPECT_FALSE(d.s.pending);
            EXPECT_TRUE(std::holds_alternative<GemDrags::None>(d.s.drag));
            EXPECT_EQ(after.scroll, 1);
            EXPECT_EQ(after.frame, (GemRect{100, 40, 300, 200}));
            EXPECT_TRUE(after.selected.empty());
            break;
        case Effect::select:
            EXPECT_EQ(after.selected, (std::set<std::string>{"GAMES"})); // line 0 of the view is entry 1
            break;
        }
    }
}

TEST(GemInput, APressOnTheThumbDoesNothingAndASmallWindowPagesOneRow) {
    Desk d;
    d.up();
    GemWindow& w = d.openWindow("A:\\");
    w.frame = {100, 40, 200, 118}; // icons, 2 columns, too small for a page: one row
    const GemRect thumb = d.s.vSlider(w);
    ASSERT_EQ(thumb, (GemRect{281, 98, 18, 16}));
    d.pointAt(thumb.x + 5, thumb.y + 2);
    d.s.buttonPressed(1.0);
    EXPECT_EQ(d.s.windows.back().scroll, 0);
    d.s.buttonReleased();
    // thumb.y + thumb.h is 114, the first pixel below the thumb and so already part of the track.
    d.pointAt(thumb.x + 5, thumb.y + thumb.h);
    d.s.buttonPressed(3.0);
    // A page is at least one row, or the track would be dead in so small a window.
    EXPECT_EQ(d.s.windows.back().scroll, 1);
}

TEST(GemInput, OpeningEntriesInTheWorkArea) {
    Desk d;
    d.up();
    d.openWindow("A:\\GAMES\\");
    // Icons: CHESS.PRG at (113, 83): a double click on its picture launches it.
    d.doubleClickAt(113 + 36, 83 + 16);
    ASSERT_TRUE(d.s.pending);
    const auto* launch = std::get_if<GemPendings::Launch>(&*d.s.pending);
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->file.fullName(), "CHESS.PRG");
    EXPECT_EQ(launch->from, (GemRect{113, 83, 72, 43}));
    // A double click on HISCORE.DAT asks what to do with it.
    d.s.pending.reset();
    // The second icon stands 80 pixels to the right of the first. The time is far from the earlier
    // double click, so that the two don't mix.
    d.doubleClickAt(193 + 36, 83 + 16, 200.0);
    ASSERT_TRUE(d.s.dialog);
    EXPECT_EQ(d.s.dialog->alert.buttons, (std::vector<std::string>{"Show", "Print", "Cancel"}));
    EXPECT_EQ(d.s.dialog->alert.defaultButton, 2);
    // Between the icons nothing is hit and the selection goes.
    d.s.dialog.reset();
    d.clickAt(113 + 5, 83 + 5, 300.0);
    EXPECT_TRUE(d.s.windows.back().selected.empty());
}

TEST(GemInput, LowerWindowsOnlyRise) {
    Desk d;
    d.up();
    d.openWindow("A:\\");
    d.openWindow("A:\\GAMES\\");
    // The id is kept because raising a window changes its index: the vector runs from the bottom
    // window to the top one at back().
    const int lower = d.s.windows[0].id;
    // A point of the lower window outside the upper one: its closer.
    d.clickAt(105, 37, 1.0);
    EXPECT_EQ(d.s.windows.back().id, lower);
    EXPECT_FALSE(d.s.pending);
    // Four seconds on, the same point belongs to the top window and its closer works.
    d.clickAt(105, 37, 5.0);
    ASSERT_TRUE(d.s.pending);
    EXPECT_EQ(std::get<GemPendings::Parent>(*d.s.pending).windowId, lower);
}

TEST(GemInput, MenusOpenOnTouchAndCloseOnAPress) {
    Desk d;
    d.up();
    d.pointAt(30, 30);
    EXPECT_FALSE(d.s.menuOpen);
    d.pointAt(70, 5); // File
    // Menus are numbered from 0 with Desk, so File is 1 and View 2. Touching a title is enough,
    // and touching another one switches.
    EXPECT_EQ(d.s.menuOpen, 1);
    d.pointAt(120, 18); // View
    EXPECT_EQ(d.s.menuOpen, 2);
    d.pointAt(300, 300); // wandering keeps it open
    EXPECT_EQ(d.s.menuOpen, 2);
    EXPECT_FALSE(d.s.menuHover);
    // The box starts at y 19 with a border line of 1 and rows of 16 pixels: 39 falls in row 1.
    d.pointAt(120, 19 + 1 + 16 + 3); // "Show as Text"
    EXPECT_EQ(d.s.menuHover, 1);
    d.pointAt(120, 19 + 1 + 32 + 3); // the separator never highlights
    EXPECT_FALSE(d.s.menuHover);
    d.pointAt(120, 19 + 1 + 16 + 3);
    d.s.buttonPressed(1.0);
    EXPECT_FALSE(d.s.menuOpen);
    EXPECT_TRUE(d.s.viewAsText);
    // Disabled items: File > Open with nothing selected.
    d.pointAt(70, 5);
    d.pointAt(80, 25);
    // A disabled row is not hovered, so the press has nothing to act on and just closes the menu.
    EXPECT_FALSE(d.s.menuHover);
    d.s.buttonPressed(3.0);
    EXPECT_FALSE(d.s.menuOpen);
    EXPECT_FALSE(d.s.pending);
    // With a menu open a press reaches no window or icon.
    d.openWindow();
    d.pointAt(30, 5);
    // (44, 44) lies on drive A and also on the separator of the Desk menu, (44 - 20) / 16 = 1, so
    // the press starts no item either.
    d.clickAt(44, 44, 5.0);
    EXPECT_FALSE(d.s.icons[0].selected);
    // No menus while a dialog or a document is up, or before the titles show.
    d.s.dialog = GemDialog{GemDialog::Kind::deskInfo, {}};
    d.pointAt(30, 5);
    EXPECT_FALSE(d.s.menuOpen);
    d.s.dialog.reset();
    d.s.menuTitlesVisible = false;
    d.pointAt(30, 5);
    EXPECT_FALSE(d.s.menuOpen);
}

TEST(GemInput, MenuRows) {
    Desk d;
    d.up();
    // Desk: (16, 19, 154, 66): rows start a pixel below the top.
    EXPECT_FALSE(d.s.menuItemIndex(0, 50, 19));
    // The row is (y - 20) / 16, rounded down: 35 is still row 0 and 52 starts row 2. The box is
    // 154 wide from 16, so x runs to 169.
    EXPECT_EQ(d.s.menuItemIndex(0, 50, 20), 0);
    EXPECT_EQ(d.s.menuItemIndex(0, 16, 35), 0);
    EXPECT_FALSE(d.s.menuItemIndex(0, 15, 30));
    EXPECT_FALSE(d.s.menuItemIndex(0, 170, 30));
    EXPECT_FALSE(d.s.menuItemIndex(0, 50, 36)); // the separator
    EXPECT_EQ(d.s.menuItemIndex(0, 169, 52), 2);
    EXPECT_EQ(d.s.menuItemIndex(0, 50, 68), 3);
    EXPECT_FALSE(d.s.menuItemIndex(0, 50, 84)); // below the last row (box ends at 85)
    EXPECT_FALSE(d.s.menuItemIndex(0, 50, 85));
    EXPECT_FALSE(d.s.menuItemIndex(3, 200, 25)); // always disabled
    EXPECT_EQ(d.s.menuItemIndex(3, 200, 19 + 1 + 64), 4);
}

TEST(GemInput, DialogsAreModal) {
    Desk d;
    d.up();
    d.openWindow();
    d.openWindow("A:\\GAMES\\");
    d.s.openAlert(GemAlerts::vt52());
    d.clickAt(105, 37);
    EXPECT_EQ(d.s.windows.back().path, "A:\\GAMES\\");
    d.clickAt(44, 44);
    EXPECT_FALSE(d.s.icons[0].selected);
    EXPECT_TRUE(d.s.dialog);
}

TEST(GemInput, AlertButtonsActOnAReleaseOverThem) {
    Desk d;
    d.up();
    d.s.openAlert(GemAlerts::format());
    // The rectangles are computed while the dialog exists and copied, as the last release below
    // closes it.
    const auto rects = GemSession::alertButtons(d.s.dialog->alert);
    const GemRect ok = rects[0];
    d.pointAt(ok.x + 10, ok.y + 10);
    d.s.buttonPressed(1.0);
    EXPECT_TRUE(d.s.isPressed(GemButtonRef::alert(0)));
    d.pointAt(ok.x - 10, ok.y + 10);
    // The button counts as pressed only while the pointer is over it, but the hold goes on and
    // coming back presses it again.
    EXPECT_FALSE(d.s.isPressed(GemButtonRef::alert(0)));
    d.s.buttonReleased();
    EXPECT_TRUE(d.s.dialog); // released outside: nothing
    EXPECT_FALSE(d.s.pending);
    d.pointAt(ok.x + 10, ok.y + 10);
    d.s.buttonPressed(3.0);
    d.pointAt(ok.x - 10, ok.y + 10);
    d.pointAt(ok.x + 79, ok.y + 21); // back on, at its last pixel
    EXPECT_TRUE(d.s.isPressed(GemButtonRef::alert(0)));
    d.s.buttonReleased();
    EXPECT_FALSE(d.s.dialog);
    ASSERT_TRUE(d.s.pending);
    EXPECT_TRUE(std::holds_alternative<GemPendings::Format>(*d.s.pending));
}

TEST(GemInput, ControlPanelRegions) {
    // Edge pixels are tested from both sides where it matters: the closer still takes x 172, but
    // 173 hits nothing, and the sliders end at 455, with 456 outside.
    const struct {
        int x, y;
        const char* what;
    } cases[] = {
        {152, 84, "closer"},  {172, 104, "closer"}, {168, 152, "keyClick"}, {267, 171, "keyClick"},
        {320, 152, "bell"},   {379, 171, "bell"},   {280, 187, "delay"},    {455, 200, "delay"},
        {280, 213, "rate"},   {455, 226, "rate"},   {280, 240, "dbl1"},     {307, 263, "dbl1"},
        {316, 250, "dbl2"},   {352, 250, "dbl3"},   {415, 250, "dbl4"},     {451, 263, "dbl5"},
        {224, 278, "color0"}, {249, 303, "color0"}, {256, 278, "color1"},   {281, 303, "color1"},
        {173, 84, "none"},    {300, 130, "none"},   {310, 250, "none"},     {456, 190, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " at " << c.x << "," << c.y);
        Desk d;
        d.up();
        d.s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
        d.s.dblClick = 3;
        d.pointAt(c.x, c.y);
        d.s.buttonPressed(10.0);
        const std::string what = c.what;
        EXPECT_EQ(!d.s.dialog, what == "closer");
        EXPECT_EQ(d.s.keyClick, what != "keyClick");
        EXPECT_EQ(d.s.bell, what != "bell");
        EXPECT_EQ(std::holds_alternative<GemDrags::Slider>(d.s.drag), what == "delay" || what == "rate");
        // The slider's value is measured from x 288 over 160 pixels. Both tested ends lie outside
        // this span: 280 gives -0.05, raised to 0, and 455 gives about 1.04, lowered to 1.
        const double value = std::clamp((c.x - 288) / 160.0, 0.0, 1.0);
        EXPECT_DOUBLE_EQ(d.s.repeatDelay, what == "delay" ? value : 0.35);
        EXPECT_DOUBLE_EQ(d.s.repeatRate, what == "rate" ? value : 0.6);
        // The digit after dbl is the speed: dbl4 gives '4' - '0' = 4. Other controls must leave
        // the 3 set above.
        EXPECT_EQ(d.s.dblClick, what.rfind("dbl", 0) == 0 ? what[3] - '0' : 3);
        EXPECT_EQ(d.s.colorSel, what == "color1" ? 1 : 0);
    }
}

TEST(GemInput, SliderDragFollowsThePointer) {
    Desk d;
    d.up();
    d.s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
    d.pointAt(300, 215);
    d.s.buttonPressed(1.0);
    // Only x counts once the drag has begun, though y has left the slider: (368 - 288) / 160 =
    // 0.5.
    d.pointAt(368, 100);
    EXPECT_DOUBLE_EQ(d.s.repeatRate, 0.5);
    d.pointAt(600, 100);
    EXPECT_DOUBLE_EQ(d.s.repeatRate, 1.0);
    d.pointAt(0, 100);
    EXPECT_DOUBLE_EQ(d.s.repeatRate, 0.0);
    d.s.buttonReleased();
    // After the release x 400 would mean 0.7, but the value stays.
    d.pointAt(400, 100);
    EXPECT_DOUBLE_EQ(d.s.repeatRate, 0.0);
    EXPECT_DOUBLE_EQ(d.s.repeatDelay, 0.35);
}

TEST(GemInput, TheUsersMouseTakesTheDesktopFromTheGhost) {
    // Motion adds up as |dx| + |dy| over the recorded events and must exceed 4: 3 + 1 isn't
    // enough, another 0.5 is. A button event, press or release, takes over at once. Movement below
    // the limit is still kept for the replay; events in the first 400 ms are dropped.
    const struct {
        double afterStartMs;
        std::vector<DOSMouseEvent> events;
        bool takeover;
        int kept;
    } cases[] = {
        {500, {DOSMouseEvent::move(3, 1)}, false, 1},                              // exactly 4
        {500, {DOSMouseEvent::move(3, 1), DOSMouseEvent::move(0, -0.5)}, true, 2}, // more than 4
        {500, {DOSMouseEvent::button(true, 1)}, true, 1},
        {500, {DOSMouseEvent::button(false, 1)}, true, 1},
        {400, {DOSMouseEvent::move(50, 50), DOSMouseEvent::button(true, 1)}, false, 0}, // too early
        {300, {DOSMouseEvent::move(50, 50)}, false, 0},
    };
    for (const auto& c : cases) {
        Desk d(true);
        d.ctx.sleepMs(c.afterStartMs);
        d.s.detectTakeover(c.events);
        EXPECT_EQ(d.s.takeoverPending, c.takeover) << c.afterStartMs;
        EXPECT_EQ(static_cast<int>(d.s.takeoverEvents.size()), c.kept) << c.afterStartMs;
    }
}

TEST(GemInput, TheHandOverReplaysTheRecordedMouse) {
    Desk d(true);
    d.up();
    d.ctx.sleepMs(1000);
    d.s.px = 100;
    d.s.py = 100;
    // The ghost's half-finished press must not swallow the user's: the replayed one still has to
    // select the icon.
    d.s.buttonDown = true; // the ghost holds the button
    d.s.drag = GemDrags::Button{GemButtonRef::deskInfoOK()};
    d.s.detectTakeover({DOSMouseEvent::move(-56, -56), DOSMouseEvent::button(true, 0.9)});
    d.s.becomeInteractive();
    EXPECT_FALSE(d.s.ghost);
    EXPECT_FALSE(d.s.takeoverPending);
    // Emptied after the replay, so that the same events can't be applied twice.
    EXPECT_TRUE(d.s.takeoverEvents.empty());
    EXPECT_EQ(d.s.takeoverMotion, 0);
    EXPECT_EQ(static_cast<int>(d.s.px), 44);
    EXPECT_TRUE(d.s.icons[0].selected); // the replayed press landed on drive A
    EXPECT_TRUE(d.s.buttonDown);
    EXPECT_EQ(d.ctx.interrupted.load(), false);
}

} // namespace
