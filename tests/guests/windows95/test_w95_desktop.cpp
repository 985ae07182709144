// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's window manager, actions, icon windows, dialogs and scene, on a session that
// is driven directly (no frame loop around it).
#include <gtest/gtest.h>

#include "FakeGuestContext.hpp"
#include "windows95/W95Session.hpp"
#include "windows95/W95Texts.hpp"

namespace {

// Drives a desktop session by hand and then reads its public state: windows, menus, dialog, drag
// and drawn scene. A Desk couples a session to a fake context, moves the pointer, and presses and
// releases the button at a time the test chooses, in seconds. That press time is separate from the
// context's own clock, which runs on while an action waits behind the hourglass. Leaving the
// desktop is thrown as a W95Signal, which exitOf turns back into a plain value. Colours in the
// scene are palette numbers, so drawing is checked by probing pixels after renderScene.
struct Desk {
    // Declared ahead of the session because members are built in this order and the session is
    // constructed from the context; on the way out the session is destroyed first.
    FakeGuestContext ctx;
    W95Session s{ctx, false};
    Desk() {
        ctx.settingsValue.soundEnabled = false;
        // Interactive sessions crash one new window in twelve; these tests open windows freely.
        s.ghost = true;
    }
    void at(int x, int y) {
        s.px = x;
        s.py = y;
        s.pointerMoved();
    }
    // The pointer arrives first, so hover handling runs before the press. Two clicks on one spot
    // with the default time would count as a double click, so a test that clicks the same place
    // again passes a later time.
    void click(int x, int y, double t = 100) {
        at(x, y);
        s.buttonDownAt(t);
        s.buttonUp();
    }
    void doubleClick(int x, int y, double t = 100) {
        click(x, y, t);
        click(x, y, t + 0.1);
    }
    // Turns the exit carried by the exception into a return value. Work that finishes normally
    // records a failure without ending the test, so a value still has to be returned; other
    // exception types pass through to GoogleTest.
    W95SessionExit exitOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const W95Signal& signal) {
            return signal.exit;
        }
        ADD_FAILURE() << "no exit";
        return W95SessionExit::stopped;
    }
};

// Keeps the window's item order, so a position found among the labels is also the index of the
// item in w.items.
std::vector<std::string> labels(const W95Window& w) {
    std::vector<std::string> v;
    for (const auto& item : w.items)
        v.push_back(item.label);
    return v;
}

} // namespace

TEST(W95Folder, TheRootOfDriveCLikeTheDrive) {
    Desk d;
    d.s.openWindow(W95WinKind::folder("C:\\"));
    const W95Window& w = d.s.windows.back();
    EXPECT_EQ(w.title, "Ms-dos (C:)");
    EXPECT_EQ(w.icon16, "hardDrive16");
    EXPECT_EQ(w.status, "31 object(s) (plus 2 hidden)");
    const auto names = labels(w);
    ASSERT_EQ(names.size(), 31u);
    // Directories first in name order, then the files by full name; the system files are hidden.
    int firstFile = -1;
    for (int i = 0; i < static_cast<int>(w.items.size()); ++i)
        if (w.items[static_cast<std::size_t>(i)].icon != "folder") {
            firstFile = i;
            break;
        }
    ASSERT_GT(firstFile, 0);
    for (int i = firstFile; i < static_cast<int>(w.items.size()); ++i)
        EXPECT_NE(w.items[static_cast<std::size_t>(i)].icon, "folder");
    // Order is tested on the directories' labels alone: files are sorted by full name, while a
    // label such as Autoexec leaves its extension out.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.begin() + firstFile));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Io.sys"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Msdos.sys"), 0);
    const auto windowsDir = std::find(names.begin(), names.end(), "Windows");
    ASSERT_NE(windowsDir, names.end());
    EXPECT_EQ(w.items[static_cast<std::size_t>(windowsDir - names.begin())].action,
              W95Action::open(W95WinKind::folder("C:\\WINDOWS")));
    const auto command = std::find(names.begin(), names.end(), "Command");
    ASSERT_NE(command, names.end());
    EXPECT_EQ(w.items[static_cast<std::size_t>(command - names.begin())].action,
              W95Action::program("COMMAND.COM"));
    const auto autoexec = std::find(names.begin(), names.end(), "Autoexec");
    ASSERT_NE(autoexec, names.end());
    EXPECT_EQ(w.items[static_cast<std::size_t>(autoexec - names.begin())].icon, "program");
    EXPECT_EQ(w.items[static_cast<std::size_t>(autoexec - names.begin())].action.kind,
              W95Action::Kind::document);
}

TEST(W95Folder, SubfoldersAndUnknownPaths) {
    Desk d;
    d.s.openWindow(W95WinKind::folder("C:\\WINDOWS"));
    EXPECT_EQ(d.s.windows.back().title, "Windows");
    EXPECT_EQ(d.s.windows.back().icon16, "folder16");
    d.s.openWindow(W95WinKind::folder("C:\\NOWHERE"));
    EXPECT_EQ(d.s.windows.back().status, "0 object(s)");
    EXPECT_TRUE(d.s.windows.back().items.empty());
}

TEST(W95Pointer, DoubleClickRule) {
    struct Case {
        double gap;
        int dx;
        bool isDouble;
    };
    // Both limits are inclusive: 0.5 seconds and 4 pixels still pair, 0.51 seconds or 5 pixels do
    // not. Starting at 10 keeps the edge exact, since 10.5 - 10 is 0.5 without rounding.
    for (const Case c : {Case{0.5, 0, true}, Case{0.51, 0, false}, Case{0.2, 4, true}, Case{0.2, 5, false}}) {
        Desk d;
        d.click(30, 20, 10);
        d.s.selectedIcon.reset();
        d.click(30 + c.dx, 20, 10 + c.gap);
        // A double click on My Computer opens it after the 600 ms hourglass.
        EXPECT_EQ(d.s.windows.size(), c.isDouble ? 1u : 0u) << c.gap << " " << c.dx;
    }
    // Three quick presses: a double click, then a single one.
    Desk d;
    // The second press pairs with the first and sets the stored time to -10. The third, at 1.2, is
    // then 11.2 seconds from it, far beyond the half second, so it starts a new pair and its own
    // time is stored.
    d.s.buttonDownAt(1.0);
    d.s.buttonDownAt(1.1);
    EXPECT_EQ(d.s.lastDownTime, -10);
    d.s.buttonDownAt(1.2);
    EXPECT_EQ(d.s.lastDownTime, 1.2);
}

TEST(W95Pointer, WindowRegions) {
    struct Case {
        int dx, dy; // from the window's top-left (frame 40, 30, 330 by 230)
        const char* what;
    };
    // Offsets turn into screen points by adding the frame's corner: 330 - 21 gives 309, so the
    // first press lands on (349, 35). The boxes are probed near opposite corners; the minimise box
    // ends at 290 and the maximise box starts at 291, so one pixel decides between them.
    const Case cases[] = {
        {330 - 21, 5, "close"}, {330 - 6, 18, "close"}, {330 - 39, 10, "max"},      {330 - 24, 10, "max"},
        {330 - 55, 10, "min"},  {330 - 40, 18, "min"},  {100, 10, "drag"},          {3, 3, "drag"},
        {1, 10, "nothing"},     {100, 30, "nothing"},   {100, 230 - 10, "nothing"},
    };
    for (const Case& c : cases) {
        Desk d;
        d.s.openWindow(W95WinKind::of(W95WinKind::Kind::myComputer));
        const W95Rect f = d.s.windows[0].frame;
        ASSERT_EQ(f, (W95Rect{40, 30, 330, 230}));
        d.at(f.x + c.dx, f.y + c.dy);
        // No release follows: closing, maximising and minimising act on the press itself, and a
        // drag stays open so that it can be seen.
        d.s.buttonDownAt(50);
        const std::string what = c.what;
        if (what == "close") {
            EXPECT_TRUE(d.s.windows.empty()) << c.dx << "," << c.dy;
        }
        if (what == "max") {
            EXPECT_EQ(d.s.windows[0].frame, (W95Rect{0, 0, 640, 452}));
        }
        if (what == "min") {
            EXPECT_TRUE(d.s.windows[0].minimized);
        }
        if (what == "drag") {
            EXPECT_TRUE(d.s.drag);
        }
        if (what == "nothing") {
            ASSERT_EQ(d.s.windows.size(), 1u);
            EXPECT_EQ(d.s.windows[0].frame, f);
            EXPECT_FALSE(d.s.drag);
            EXPECT_FALSE(d.s.windows[0].minimized);
        }
    }
}

TEST(W95Pointer, DragsAreClamped) {
    Desk d;
    d.s.openWindow(W95WinKind::of(W95WinKind::Kind::myComputer));
    d.s.toggleMax(0);
    d.at(630, 19); // the title bar below the caption boxes
    d.s.buttonDownAt(5);
    // The grip is (630, 19) into the window, so the pointer at x 0 asks for -630 and the clamp
    // answers -600. At y 479 the request is 460 and the clamp holds it at 432.
    d.at(0, 10); // far left: 40 pixels stay visible
    EXPECT_EQ(d.s.drag->outline.x, 40 - 640);
    EXPECT_EQ(d.s.windows[0].frame.x, 0); // only the outline moves
    d.at(0, 479);
    EXPECT_EQ(d.s.drag->outline.y, 432);
    d.s.buttonUp();
    EXPECT_EQ(d.s.windows[0].frame, (W95Rect{-600, 432, 640, 452}));
    EXPECT_FALSE(d.s.windows[0].restore);
}

TEST(W95Pointer, TaskButtonsAndCascade) {
    // Buttons are spaced by width and drawn 3 pixels narrower. The spacing stops growing at 153,
    // so one or two buttons look alike; four have to share the bar and shrink to 127, which puts
    // the last at 60 + 127 * 3 = 441.
    for (const auto& [n, width] : {std::pair{1, 153}, std::pair{2, 153}, std::pair{4, 127}}) {
        Desk d;
        for (int i = 0; i < n; ++i)
            d.s.openWindow(W95WinKind::folder("C:\\X" + std::to_string(i)));
        const auto rects = d.s.taskButtonRects();
        ASSERT_EQ(rects.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(rects.back(), (W95Rect{60 + width * (n - 1), 456, width - 3, 22}));
    }
    Desk d;
    for (int i = 0; i < 7; ++i)
        d.s.openWindow(W95WinKind::folder("C:\\X" + std::to_string(i)));
    // Windows step 24 pixels right and down from (40, 30): number 5 is at 40 + 120, 30 + 120.
    // Number 6 would start at y 174 and end at 474, past the 452 rows above the task bar, so y is
    // held at 452 - 300 = 152 while x goes on to 184.
    EXPECT_EQ(d.s.windows[5].frame, (W95Rect{160, 150, 420, 300}));
    EXPECT_EQ(d.s.windows[6].frame, (W95Rect{184, 152, 420, 300}));
    // The active window's task button minimises it; pressed again it comes back on top.
    const W95Rect last = d.s.taskButtonRects()[6];
    d.click(last.x + 5, last.y + 5);
    EXPECT_TRUE(d.s.windows[6].minimized);
    d.click(last.x + 5, last.y + 5, 200);
    EXPECT_FALSE(d.s.windows.back().minimized);
    EXPECT_EQ(d.s.windows.back().title, "X6");
}

TEST(W95Pointer, MenusOpenByHoverAndCloseOnPress) {
    Desk d;
    d.click(20, 466);
    ASSERT_EQ(d.s.menus.size(), 1u);
    EXPECT_EQ(d.s.menus[0].rect, (W95Rect{2, 215, 168, 239}));
    const W95Rect programs = d.s.menus[0].itemRect(0);
    d.at(programs.x + 10, programs.y + 10);
    ASSERT_EQ(d.s.menus.size(), 2u);
    EXPECT_EQ(d.s.menus[1].items[0].label, "Accessories");
    const W95Rect documents = d.s.menus[0].itemRect(1);
    d.at(documents.x + 10, documents.y + 10);
    // Documents takes the place of Programs at the second level, so the count stays at two.
    ASSERT_EQ(d.s.menus.size(), 2u);
    EXPECT_EQ(d.s.menus[1].items[0].label, "(Empty)");
    // Pressing a disabled entry or one with a submenu leaves the menus open.
    const W95Rect empty = d.s.menus[1].itemRect(0);
    d.click(empty.x + 5, empty.y + 5);
    EXPECT_EQ(d.s.menus.size(), 2u);
    d.click(documents.x + 5, documents.y + 5, 300);
    EXPECT_EQ(d.s.menus.size(), 2u);
    // Run... closes them and opens its dialog.
    const W95Rect run = d.s.menus[0].itemRect(5);
    d.click(run.x + 5, run.y + 5, 400);
    EXPECT_TRUE(d.s.menus.empty());
    ASSERT_TRUE(d.s.dialog);
    EXPECT_EQ(d.s.dialog->kind, W95Dialog::Kind::run);
    // With a menu open, a press on a desktop icon only closes the menu.
    d.s.dialog.reset();
    d.s.openStartMenu();
    d.click(30, 20, 500);
    EXPECT_TRUE(d.s.menus.empty());
    // The press is used up by closing the menu and does not reach the icon beneath it.
    EXPECT_FALSE(d.s.selectedIcon);
    d.s.openStartMenu();
    d.click(20, 466, 600); // the Start button too
    EXPECT_TRUE(d.s.menus.empty());
}

TEST(W95Pointer, MaximisingAScrolledWindowResetsItsScroll) {
    Desk d;
    d.s.openWindow(W95WinKind::folder("C:\\"));
    W95Window& w = d.s.windows[0];
    ASSERT_TRUE(w.hasScroll());
    // A folder window of 420 by 300 has 5 columns and 3 visible rows; 31 items need 7 rows, so the
    // last scroll position hides the top ones. Maximising widens the grid and shows 6 rows, and a
    // kept offset would hide items that now fit.
    w.scroll = w.maxScroll();
    d.s.toggleMax(0);
    EXPECT_EQ(d.s.windows[0].scroll, 0);
}

TEST(W95Actions, OpeningTwiceRaisesTheFirstWindow) {
    Desk d;
    d.s.perform(W95Action::open(W95WinKind::of(W95WinKind::Kind::myComputer)));
    d.s.perform(W95Action::open(W95WinKind::of(W95WinKind::Kind::printers)));
    const long long before = d.ctx.nowMs();
    d.s.perform(W95Action::open(W95WinKind::of(W95WinKind::Kind::myComputer)));
    EXPECT_EQ(d.ctx.nowMs(), before); // no wait
    ASSERT_EQ(d.s.windows.size(), 2u);
    EXPECT_EQ(d.s.windows.back().title, "My Computer");
}

// Frames run during the hourglass; a window of that kind opened meanwhile is raised, not doubled.
TEST(W95Actions, AWindowOpenedDuringTheWaitIsNotOpenedAgain) {
    Desk d;
    // The time of 100 falls within the 600 ms hourglass. No such window exists when perform
    // starts, so a check made just then would be out of date; looking again after the wait keeps
    // the count at one.
    d.ctx.at(100, [&] { d.s.openWindow(W95WinKind::of(W95WinKind::Kind::myComputer)); });
    d.s.perform(W95Action::open(W95WinKind::of(W95WinKind::Kind::myComputer)));
    EXPECT_EQ(d.s.windows.size(), 1u);
}

TEST(W95Actions, ProgramsLeaveOrCrash) {
    Desk d;
    EXPECT_EQ(d.exitOf([&] { d.s.perform(W95Action::program("COMMAND.COM")); }), W95SessionExit::dosPrompt);
    EXPECT_EQ(d.exitOf([&] { d.s.perform(W95Action::program("EDIT.COM")); }), W95SessionExit::bluescreen);
    EXPECT_EQ(d.exitOf([&] { d.s.perform(W95Action::of(W95Action::Kind::dosPrompt)); }),
              W95SessionExit::dosPrompt);
    d.s.perform(W95Action::document("AUTOEXEC.BAT"));
    ASSERT_TRUE(d.s.dialog);
    EXPECT_EQ(d.s.dialog->title, "Notepad");
    EXPECT_EQ(d.s.dialog->lines[0], "Cannot find the file 'C:\\WINDOWS\\NOTEPAD.EXE' (or one of its");
}

TEST(W95Actions, AboutOneNewWindowInTwelveCrashesForAPerson) {
    FakeGuestContext ctx(11);
    ctx.settingsValue.soundEnabled = false;
    // Built without Desk, whose constructor sets ghost and so turns the crashes off.
    W95Session s(ctx, false);
    int crashes = 0;
    for (int i = 0; i < 240; ++i) {
        try {
            s.perform(W95Action::open(W95WinKind::folder("C:\\N" + std::to_string(i))));
        } catch (const W95Signal& signal) {
            EXPECT_EQ(signal.exit, W95SessionExit::bluescreen);
            ++crashes;
        }
    }
    // One in twelve of 240 is 20, with a spread of about 4.3. Accepting 9 to 34 leaves room for
    // chance and still catches a rate that is far off.
    EXPECT_GT(crashes, 8);
    EXPECT_LT(crashes, 35);
}

TEST(W95Actions, TheFloppyAsksAgainOnRetry) {
    Desk d;
    d.s.perform(W95Action::of(W95Action::Kind::floppy));
    ASSERT_TRUE(d.s.dialog);
    EXPECT_EQ(d.s.dialog->title, "3\xBD Floppy (A:)");
    const long long before = d.ctx.nowMs();
    d.s.dialogButton(0);
    EXPECT_GE(d.ctx.nowMs() - before, 1500);
    ASSERT_TRUE(d.s.dialog);
    EXPECT_EQ(d.s.dialog->buttons, (std::vector<std::string>{"Retry", "Cancel"}));
    // Its close box acts as Cancel.
    const W95Rect r = d.s.dialogRect();
    d.click(r.x + r.w - 15, r.y + 10);
    EXPECT_FALSE(d.s.dialog);
}

TEST(W95Dialogs, Geometry) {
    Desk d;
    d.s.dialog = W95Dialog::message("t", "error", {"a", "b", "c"}, {"OK", "Cancel"}, {});
    // A message is centred: (640 - 182) / 2 is 229 and (480 - 139) / 2 rounds down to 170. Its
    // buttons are 75 wide and start 81 apart, so two take 156 and 13 stays free on both sides.
    EXPECT_EQ(d.s.dialogRect(), (W95Rect{229, 170, 182, 139}));
    EXPECT_EQ(d.s.dialogButtonRects()[1], (W95Rect{229 + 13 + 81, 170 + 139 - 35, 75, 23}));
    d.s.dialog = W95Dialog::of(W95Dialog::Kind::run);
    EXPECT_EQ(d.s.dialogButtonRects()[0], (W95Rect{8 + 350 - 239, 284 + 160 - 36, 75, 23}));
    d.s.dialog = W95Dialog::of(W95Dialog::Kind::shutDown);
    EXPECT_EQ(d.s.dialogButtonRects()[2], (W95Rect{130 + 380 - 249 + 162, 120 + 210 - 36, 75, 23}));
    EXPECT_EQ(d.s.radioRects()[3], (W95Rect{192, 242, 300, 18}));
    d.s.dialog = W95Dialog::of(W95Dialog::Kind::newHardware);
    EXPECT_EQ(d.s.radioRects()[0], (W95Rect{132, 198, 360, 18}));
}

TEST(W95Dialogs, PressAndReleaseInsideAButton) {
    Desk d;
    d.s.perform(W95Action::of(W95Action::Kind::shutDown));
    const W95Rect no = d.s.dialogButtonRects()[1];
    d.at(no.x + 3, no.y + 3);
    d.s.buttonDownAt(1);
    // A button acts on release, and just when the pointer is still inside; sliding 3 pixels out
    // before letting go cancels the press.
    d.at(no.x - 3, no.y + 3);
    d.s.buttonUp();
    EXPECT_TRUE(d.s.dialog); // released outside: nothing
    d.click(5, 5, 3);        // outside everything: nothing
    EXPECT_TRUE(d.s.dialog);
    const W95Rect radio = d.s.radioRects()[2];
    d.click(radio.x + 100, radio.y + 5, 5);
    EXPECT_EQ(d.s.dialog->choice, 2);
    d.click(no.x + 3, no.y + 3, 7);
    EXPECT_FALSE(d.s.dialog);
}

TEST(W95Dialogs, RunAnswers) {
    struct Case {
        const char* text;
        std::optional<W95SessionExit> exit;
        bool message;
    };
    // Surrounding blanks and letter case do not matter, as the first row shows. Blank input just
    // closes the dialog, and an unknown name swaps it for a message.
    const Case cases[] = {
        {"  Command.COM  ", W95SessionExit::dosPrompt, false},
        {"dos", W95SessionExit::dosPrompt, false},
        {"cmd", W95SessionExit::dosPrompt, false},
        {"   ", std::nullopt, false},
        {"notepad", std::nullopt, true},
    };
    for (const Case& c : cases) {
        Desk d;
        d.s.dialog = W95Dialog::of(W95Dialog::Kind::run);
        d.s.dialog->text = c.text;
        std::optional<W95SessionExit> exit;
        const long long before = d.ctx.nowMs();
        try {
            d.s.dialogButton(0);
        } catch (const W95Signal& s) {
            exit = s.exit;
        }
        EXPECT_EQ(exit, c.exit) << c.text;
        // A dialog remains in the unknown-name case alone, so Run is already closed by the time an
        // exit is thrown.
        EXPECT_EQ(bool(d.s.dialog), c.message) << c.text;
        if (c.message) {
            EXPECT_EQ(d.s.dialog->title, "notepad");
            EXPECT_EQ(d.s.dialog->lines[0], "Cannot find the file 'notepad' (or one of its");
            EXPECT_GE(d.ctx.nowMs() - before, 400);
        }
    }
}

TEST(W95Dialogs, TypingIntoRunStopsAtForty) {
    Desk d;
    d.s.dialog = W95Dialog::of(W95Dialog::Kind::run);
    for (int i = 0; i < 41; ++i)
        d.s.key(DOSKey::ch('a'));
    EXPECT_EQ(d.s.dialog->text.size(), 40u);
    d.s.key(DOSKey::backspace());
    EXPECT_EQ(d.s.dialog->text.size(), 39u);
    d.s.key(DOSKey::ch(0x84)); // code page 437's a-umlaut becomes Latin-1's
    EXPECT_EQ(d.s.dialog->text.back(), '\xE4');
}

TEST(W95Dialogs, RunsTextStaysInItsFieldWithTheCaretInView) {
    for (const std::string& typed : {std::string("notepad"), std::string(40, 'W')}) {
        Desk d;
        d.s.dialog = W95Dialog::of(W95Dialog::Kind::run);
        for (char ch : typed)
            d.s.key(DOSKey::ch(static_cast<std::uint8_t>(ch)));
        d.s.renderScene();
        const W95Rect r = d.s.dialogRect();
        const int fieldEnd = r.x + r.w - 34; // the drop-down button starts here
        // Nothing of the text right of the field's text area, on the dialog or beyond it.
        for (int y = r.y + 81; y <= r.y + 91; ++y)
            for (int x = r.x + r.w - 17; x < 640; ++x)
                if (x < r.x + r.w - 2 || x >= r.x + r.w) { // the dialog's own frame is black
                    ASSERT_NE(d.s.scene.at(x, y), 0) << typed.size() << " letters, " << x << "," << y;
                }
        // The caret: the one column with black at its top and bottom rows.
        std::vector<int> caret;
        // Letters stay within rows 81 to 91 of the dialog, as glyphs are 11 rows high. The caret
        // reaches one row further at both ends, so black in rows 80 and 92 marks it out from the
        // text.
        for (int x = r.x + 58; x < fieldEnd; ++x) // inside the sunken edge
            if (d.s.scene.at(x, r.y + 80) == 0 && d.s.scene.at(x, r.y + 92) == 0) caret.push_back(x);
        // The text starts at 70. For notepad, 39 pixels wide, the caret belongs at 109; for the
        // forty Ws, 399 wide, it would be at 469, so it stops at 322, two pixels inside the field.
        const int expected = std::min(r.x + 62 + w95TextWidth(typed), fieldEnd - 2);
        EXPECT_EQ(caret, std::vector<int>{expected}) << typed.size() << " letters";
    }
}

TEST(W95Dialogs, RunsDropDownButtonPointsDown) {
    Desk d;
    d.s.dialog = W95Dialog::of(W95Dialog::Kind::run);
    d.s.renderScene();
    const W95Rect r = d.s.dialogRect();
    // Black pixels per row inside the button's bevel, top to bottom.
    std::vector<int> rows;
    for (int y = r.y + 80; y < r.y + 78 + 15; ++y) {
        int black = 0;
        for (int x = r.x + r.w - 32; x < r.x + r.w - 20; ++x)
            black += d.s.scene.at(x, y) == 0;
        // Rows without black are left out, so just the arrow's rows remain. Their shrinking widths
        // mean that it points down; an arrow pointing up would give 1, 3, 5, 7.
        if (black > 0) rows.push_back(black);
    }
    EXPECT_EQ(rows, (std::vector<int>{7, 5, 3, 1}));
}

TEST(W95Dialogs, MessagesFitTheScreen) {
    const std::string cases[] = {"notepad", std::string(40, 'W'), "a " + std::string(39, 'M'),
                                 std::string(40, '@')};
    for (const std::string& typed : cases) {
        Desk d;
        d.s.dialog = W95Dialog::of(W95Dialog::Kind::run);
        d.s.dialog->text = typed;
        d.s.dialogButton(0);
        ASSERT_TRUE(d.s.dialog);
        const W95Rect r = d.s.dialogRect();
        EXPECT_GE(r.x, 0) << typed;
        EXPECT_LE(r.x + r.w, 640) << typed;
        EXPECT_GE(r.y, 0) << typed;
        EXPECT_LE(r.y + r.h, 480) << typed;
        std::string said;
        for (const std::string& line : d.s.dialog->lines) {
            EXPECT_LE(w95TextWidth(line) + 80, r.w) << line;
            said += line + " ";
        }
        // Every word is still there, in order.
        EXPECT_NE(said.find(typed), std::string::npos) << said;
    }
    Desk d;
    d.s.dialog = W95Dialog::of(W95Dialog::Kind::run);
    d.s.dialog->text = "notepad";
    d.s.dialogButton(0);
    EXPECT_EQ(d.s.dialog->lines, W95Texts::cannotFind("notepad")); // lines that fit stay as given
}

TEST(W95Dialogs, ShutDownChoicesAndKeys) {
    Desk d;
    d.s.perform(W95Action::of(W95Action::Kind::shutDown));
    d.s.key(DOSKey::ext(DOSExtendedKey::up));
    EXPECT_EQ(d.s.dialog->choice, 0);
    for (int i = 0; i < 5; ++i)
        d.s.key(DOSKey::ext(DOSExtendedKey::down));
    EXPECT_EQ(d.s.dialog->choice, 3);
    d.s.openWindow(W95WinKind::of(W95WinKind::Kind::printers));
    d.s.key(DOSKey::enter()); // Yes with "close all programs"
    EXPECT_TRUE(d.s.windows.empty());
    EXPECT_FALSE(d.s.dialog);
    d.s.perform(W95Action::of(W95Action::Kind::shutDown));
    d.s.dialog->choice = 2;
    EXPECT_EQ(d.exitOf([&] { d.s.key(DOSKey::enter()); }), W95SessionExit::dosPrompt);
}

TEST(W95Dialogs, NewHardwareToInsertDiskToCopying) {
    Desk d;
    d.s.perform(W95Action::of(W95Action::Kind::newHardware));
    d.s.dialogButton(2); // Help keeps it open but answers it
    EXPECT_TRUE(d.s.hardwareDone);
    EXPECT_EQ(d.s.dialog->kind, W95Dialog::Kind::newHardware);
    d.s.dialogButton(0);
    ASSERT_EQ(d.s.dialog->kind, W95Dialog::Kind::progress);
    d.s.key(DOSKey::enter());
    d.s.key(DOSKey::escape());
    EXPECT_EQ(d.s.dialog->kind, W95Dialog::Kind::progress);
    const double started = d.s.dialog->started;
    // Relies on tick moving the clock. The tenth of a second allowed above 6.5 is there because
    // the change is noticed at a tick, not at the exact moment.
    while (d.s.dialog->kind == W95Dialog::Kind::progress)
        d.s.tick(false);
    EXPECT_GE(d.s.now() - started, 6.5);
    EXPECT_LT(d.s.now() - started, 6.6);
    EXPECT_EQ(d.s.dialog->title, "Insert Disk");
    d.s.key(DOSKey::enter());
    EXPECT_EQ(d.s.dialog->title, "Copying Files...");
    EXPECT_EQ(d.s.dialog->lines[0], "The file 'UNKNOWN.VXD' on Windows 95 CD-ROM could not be");
}

TEST(W95Dialogs, ProgressPercent) {
    // The duration is 3 seconds times (10 - warp) / 9, but at least a quarter of 3 seconds: warp 1
    // gives 3, while warp 9 would give a third of a second and is held at 0.75.
    for (const auto& [warpFactor, seconds] : {std::pair{1, 3.0}, std::pair{9, 0.75}}) {
        const int warp = warpFactor; // a plain local: clang 14 cannot capture a binding
        Desk d;
        d.ctx.settingsValue.warpFactor = warp;
        d.s.dialog = W95Dialog::of(W95Dialog::Kind::progress);
        d.s.dialog->started = d.s.now();
        // Finds out what was drawn without reading text back: it paints the expected percentage
        // over a copy and compares the pixels. If nothing changes, the dialog already showed that
        // number; otherwise the answer is -1, which none of the checks accepts.
        auto percentShown = [&](double after) {
            d.s.dialog->started = d.s.now() - after;
            W95Canvas c;
            d.s.drawDialog(c, *d.s.dialog);
            W95Canvas expected = c;
            const int p =
                std::min(static_cast<int>(99 * after / (3 * std::max((10.0 - warp) / 9, 0.25))), 99);
            expected.fill({140 + 360 - 48, 180 + 82, 40, 11}, 7);
            expected.text(std::to_string(p) + "%", 140 + 360 - 48, 180 + 82, 0);
            return c.px == expected.px ? p : -1;
        };
        EXPECT_EQ(percentShown(0), 0);
        EXPECT_EQ(percentShown(seconds), 99);
        EXPECT_EQ(percentShown(seconds * 5), 99);
    }
}

TEST(W95Keys, EscapeAndEnter) {
    Desk d;
    d.s.perform(W95Action::of(W95Action::Kind::network));
    d.s.openStartMenu();
    // Escape takes off one layer at a time, menus before the dialog, so two presses are needed.
    d.s.key(DOSKey::escape()); // the menus only
    EXPECT_TRUE(d.s.menus.empty());
    EXPECT_TRUE(d.s.dialog);
    d.s.key(DOSKey::escape());
    EXPECT_FALSE(d.s.dialog);
    d.s.key(DOSKey::enter()); // nothing selected: nothing
    EXPECT_TRUE(d.s.windows.empty());
    d.click(30, 20);
    d.s.key(DOSKey::enter());
    ASSERT_EQ(d.s.windows.size(), 1u);
    EXPECT_EQ(d.s.windows[0].title, "My Computer");
    EXPECT_EQ(d.exitOf([&] { d.s.key(DOSKey::ctrlC()); }), W95SessionExit::dosPrompt);
}

// While the hourglass shows, Enter must not start the selected action a second time.
TEST(W95Keys, EnterDoesNothingWhileBusy) {
    Desk d;
    d.click(30, 20);
    d.ctx.keyAt(100, DOSKey::enter());
    d.s.perform(W95Action::open(W95WinKind::of(W95WinKind::Kind::printers)));
    // Enter arrived during the wait for Printers, with My Computer selected. One more tick gives a
    // key that had been queued instead of dropped the chance to open My Computer, which the count
    // would show.
    d.s.tick(false);
    EXPECT_EQ(d.s.windows.size(), 1u);
    EXPECT_EQ(d.s.windows[0].title, "Printers");
}

TEST(W95Scene, Clock) {
    const std::tuple<int, int, const char*> cases[] = {{0, 5, "12:05 AM"},
                                                       {12, 0, "12:00 PM"},
                                                       {13, 7, "1:07 PM"},
                                                       {11, 59, "11:59 AM"},
                                                       {23, 0, "11:00 PM"}};
    for (const auto& [h, m, text] : cases)
        EXPECT_EQ(W95Session::clockText(h, m), text);
}

TEST(W95Scene, BannerAndTaskButtons) {
    EXPECT_EQ(W95Session::banner().w, 22);
    EXPECT_EQ(W95Session::banner().h, 86);
    Desk d;
    d.s.openWindow(W95WinKind::of(W95WinKind::Kind::controlPanel));
    d.s.openWindow(W95WinKind::of(W95WinKind::Kind::myComputer));
    d.s.renderScene();
    const W95Rect second = d.s.taskButtonRects()[1];
    EXPECT_EQ(d.s.scene.at(second.x, second.y), 0); // pressed: the active task
    const W95Rect first = d.s.taskButtonRects()[0];
    EXPECT_EQ(d.s.scene.at(first.x, first.y), 7); // raised
    // The active window's caption is navy; the other grey.
    EXPECT_EQ(d.s.scene.at(d.s.windows[1].frame.x + 100, d.s.windows[1].frame.y + 5), 4);
    d.s.dialog = W95Dialog::of(W95Dialog::Kind::run);
    // The scene is a stored picture, so it must be drawn again after the dialog is set. The
    // caption then turns grey, but the task button stays pressed, as the window is still the
    // active task.
    d.s.renderScene();
    EXPECT_EQ(d.s.scene.at(d.s.windows[1].frame.x + 100, d.s.windows[1].frame.y + 5), 8);
    EXPECT_EQ(d.s.scene.at(second.x, second.y), 0);
}
