// SPDX-License-Identifier: GPL-2.0-or-later
// Menu items, alerts and the desktop's deferred actions.
#include <gtest/gtest.h>

#include "GemTestSupport.hpp"
#include "atari/GemTexts.hpp"

namespace {

using gem_test::Desk;

// The titles touch: 16 + 48 = 64, 64 + 48 = 112, 112 + 48 = 160. Each drop-down hangs at its
// title's x, just below the 19-pixel bar, and its height is 16 per row plus 2: four rows give 66,
// eight give 130.
TEST(GemMenus, TitlesAndDropDowns) {
    const auto& layout = gemMenuLayout();
    ASSERT_EQ(layout.size(), 4u);
    EXPECT_EQ(layout[0], (GemRect{16, 0, 48, 19}));
    EXPECT_EQ(layout[1], (GemRect{64, 0, 48, 19}));
    EXPECT_EQ(layout[2], (GemRect{112, 0, 48, 19}));
    EXPECT_EQ(layout[3], (GemRect{160, 0, 72, 19}));
    EXPECT_EQ(GemSession::dropdownBox(0), (GemRect{16, 19, 154, 66}));
    EXPECT_EQ(GemSession::dropdownBox(1), (GemRect{64, 19, 138, 130}));
    EXPECT_EQ(GemSession::dropdownBox(2), (GemRect{112, 19, 138, 114}));
    EXPECT_EQ(GemSession::dropdownBox(3), (GemRect{160, 19, 210, 98}));
}

TEST(GemMenus, EnabledAndCheckedItems) {
    Desk d;
    d.up();
    // One letter per row of the menu. Separators are rows too and come out as '-', just like
    // disabled items, so a position in the string is the row number that menuAction takes.
    auto enabled = [&d](int menu) {
        std::string out;
        for (std::size_t r = 0; r < gemMenus()[static_cast<std::size_t>(menu)].items.size(); ++r)
            out += d.s.menuItemEnabled(menu, static_cast<int>(r)) ? 'e' : '-';
        return out;
    };
    auto checked = [&d](int menu) {
        std::string out;
        for (std::size_t r = 0; r < gemMenus()[static_cast<std::size_t>(menu)].items.size(); ++r)
            out += d.s.menuItemChecked(menu, static_cast<int>(r)) ? 'v' : '-';
        return out;
    };
    EXPECT_EQ(enabled(0), "e-ee");
    EXPECT_EQ(enabled(1), "-------e"); // nothing selected, no window
    EXPECT_EQ(enabled(2), "ee-eeee");
    EXPECT_EQ(enabled(3), "----ee");
    // The selection fields are set directly, so the test reads only the enabling rules: a selected
    // icon enables rows 0 and 1, an open window rows 3 to 5, and a selected entry in that window
    // rows 0 and 1 as well.
    d.s.icons[0].selected = true;
    EXPECT_EQ(enabled(1), "ee-----e");
    d.s.icons[0].selected = false;
    d.openWindow();
    EXPECT_EQ(enabled(1), "---eee-e");
    d.s.windows.back().selected = {"GAMES"};
    EXPECT_EQ(enabled(1), "ee-eee-e");
    // Menu 2 holds two independent choices: rows 0 and 1 for the view, rows 3 to 6 for the sort
    // order. Picking row 1 and then row 6 moves each mark within its own group, so exactly two
    // rows stay checked.
    EXPECT_EQ(checked(2), "v--v---");
    d.s.menuAction(2, 1);
    d.s.menuAction(2, 6);
    EXPECT_EQ(checked(2), "-v----v");
    EXPECT_TRUE(d.s.viewAsText);
    EXPECT_EQ(d.s.sort, GemSort::type);
    EXPECT_EQ(checked(0), "----");
}

TEST(GemMenus, ItemActions) {
    Desk d;
    d.up();
    // menuAction is called directly, without the mouse, so the dialogs are never closed in
    // between. Each new one simply takes the place of the last in the session's single dialog
    // slot.
    d.s.menuAction(0, 0);
    ASSERT_TRUE(d.s.dialog);
    EXPECT_EQ(d.s.dialog->kind, GemDialog::Kind::deskInfo);
    d.s.menuAction(0, 2);
    EXPECT_EQ(d.s.dialog->kind, GemDialog::Kind::controlPanel);
    d.s.menuAction(0, 3);
    EXPECT_EQ(d.s.dialog->alert.lines,
              (std::vector<std::string>{"No terminal device on", "the RS232 port."}));
    d.s.menuAction(1, 7);
    EXPECT_EQ(d.s.dialog->alert.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    d.s.menuAction(3, 5);
    EXPECT_EQ(d.s.dialog->alert.lines[0], "The printer is not");
    // Cleared by hand because the checks further down expect that the disabled row and the
    // separator leave both the dialog and the pending action empty.
    d.s.dialog.reset();
    // Saving is deferred: the menu only fills `pending`, and the work would be done by runPending.
    d.s.menuAction(3, 4);
    ASSERT_TRUE(d.s.pending);
    EXPECT_TRUE(std::holds_alternative<GemPendings::SaveDesktop>(*d.s.pending));
    d.s.pending.reset();
    d.s.menuAction(3, 0); // disabled, does nothing
    d.s.menuAction(1, 2); // a separator
    EXPECT_FALSE(d.s.pending);
    EXPECT_FALSE(d.s.dialog);
    // View changes reset every window's scroll.
    d.openWindow().scroll = 2;
    d.openWindow().scroll = 1;
    // Switching to the text view changes how entries are laid out, so a scroll position counted in
    // the old layout would no longer fit.
    d.s.menuAction(2, 1);
    EXPECT_EQ(d.s.windows[0].scroll, 0);
    EXPECT_EQ(d.s.windows[1].scroll, 0);
    d.s.menuAction(1, 3);
    EXPECT_EQ(d.s.dialog->alert.lines[1], "write-protected.");
    d.s.dialog.reset();
    // The deferred action names its window by id and aims at the back of the list. Row 5 below is
    // not deferred: it closes a window at once, so the count drops from two to one without
    // runPending.
    d.s.menuAction(1, 4);
    EXPECT_EQ(std::get<GemPendings::Parent>(*d.s.pending).windowId, d.s.windows.back().id);
    d.s.menuAction(1, 5);
    EXPECT_EQ(d.s.windows.size(), 1u);
}

TEST(GemAlerts, ButtonLayout) {
    const struct {
        GemAlert alert;
        std::vector<GemRect> buttons;
    } cases[] = {
        {GemAlerts::vt52(), {{396, 222, 80, 22}}},
        {GemAlerts::format(), {{304, 222, 80, 22}, {396, 222, 80, 22}}},
        {GemAlerts::document(VornFile{}), {{212, 222, 80, 22}, {304, 222, 80, 22}, {396, 222, 80, 22}}},
        {GemAlerts::trash(), {{396, 231, 80, 22}}}, // three lines: 134 high at 133
        {GemAlert{{"one"}, {"Install"}, 0, {}}, {{388, 222, 88, 22}}},
        {GemAlert{{"one"}, {"Cancel", "Retry!!"}, 0, {}}, {{296, 222, 80, 22}, {388, 222, 88, 22}}},
        {GemAlert{{"1", "2", "3", "4"}, {"OK"}, 0, {}}, {{396, 240, 80, 22}}},
    };
    // Buttons are packed against a fixed right edge at 476 with gaps of 12: 304 + 80 + 12 = 396. A
    // button is at least 80 wide and grows with its caption, so "Install" takes 88 and starts at
    // 388. The box is centred, so a third and a fourth line each push the row down by 9 (222, 231,
    // 240), while one line sits as low as two.
    for (const auto& c : cases)
        EXPECT_EQ(GemSession::alertButtons(c.alert), c.buttons) << c.alert.lines[0];
}

TEST(GemAlerts, InformationTexts) {
    // Entries are picked by their position in the floppy's listing: 1 is the GAMES folder and 9 is
    // README.TXT. Reordering that listing breaks these checks even when the texts are right.
    const auto& root = gemFloppy().at("A:\\");
    EXPECT_EQ(GemAlerts::driveInfo('B').lines,
              (std::vector<std::string>{"Disk drive B:", "Bytes used:    232982", "Bytes free:    116736"}));
    EXPECT_EQ(GemAlerts::folderInfo(root[1]).lines,
              (std::vector<std::string>{"Folder GAMES", "Created:  06-02-87  07:45 pm"}));
    EXPECT_EQ(GemAlerts::fileInfo(root[9]).lines,
              (std::vector<std::string>{"File README.TXT", "Size:     2210 bytes",
                                        "Created:  02-17-88  04:05 pm"}));
    EXPECT_EQ(GemAlerts::trashInfo().lines,
              (std::vector<std::string>{"TRASH", "Files dragged here are", "deleted."}));
    EXPECT_EQ(GemAlerts::windowLimit().lines,
              (std::vector<std::string>{"No more windows.", "Close a window first."}));
    EXPECT_EQ(GemAlerts::diskB().lines, (std::vector<std::string>{"Please insert disk B", "into drive A."}));
}

TEST(GemActions, ShowInfoOnIconsAndEntries) {
    Desk d;
    d.up();
    // With nothing selected, showInfo does nothing rather than open an empty alert.
    d.s.showInfo();
    EXPECT_FALSE(d.s.dialog);
    d.s.icons[1].selected = true;
    d.s.showInfo();
    EXPECT_EQ(d.s.dialog->alert.lines[0], "Disk drive B:");
    // Deselected before the next icon is chosen, so that exactly one thing is selected at each
    // call.
    d.s.icons[1].selected = false;
    d.s.icons[2].selected = true;
    d.s.showInfo();
    EXPECT_EQ(d.s.dialog->alert.lines[0], "TRASH");
    d.s.icons[2].selected = false;
    // A window keeps its selection as names, and showInfo finds the entry through the window's
    // path. A name that the folder does not hold, like NOSUCH.TXT below, opens no dialog.
    d.openWindow("A:\\GAMES\\").selected = {"HISCORE.DAT"};
    d.s.showInfo();
    EXPECT_EQ(d.s.dialog->alert.lines[0], "File HISCORE.DAT");
    d.s.windows.back().selected = {"NOSUCH.TXT"};
    d.s.dialog.reset();
    d.s.showInfo();
    EXPECT_FALSE(d.s.dialog);
}

TEST(GemActions, OpeningTheDesktopIcons) {
    Desk d;
    d.up();
    d.s.openDeskIcon(2);
    EXPECT_EQ(d.s.dialog->alert.lines[0], "The TRASH cannot be opened.");
    d.s.openDeskIcon(1);
    EXPECT_EQ(d.s.dialog->alert.lines[0], "Please insert disk B");
    // Its OK opens drive B from the B icon's picture.
    d.s.activate(GemButtonRef::alert(0));
    EXPECT_FALSE(d.s.dialog);
    ASSERT_TRUE(d.s.pending);
    const auto open = std::get<GemPendings::OpenDrive>(*d.s.pending);
    EXPECT_EQ(open.letter, 'B');
    EXPECT_EQ(open.from, (GemRect{28, 92, 32, 32}));
    // A false result means that the session goes on. Launching a program is the case that returns
    // an exit, GemExit::reboot.
    EXPECT_FALSE(d.s.runPending(open));
    ASSERT_EQ(d.s.windows.size(), 1u);
    EXPECT_EQ(d.s.windows[0].path, "B:\\");
    EXPECT_EQ(d.s.listing(d.s.windows[0].path).size(), 10u);
}

TEST(GemActions, OpeningDrivesUpToFourWindows) {
    Desk d;
    d.up();
    for (int k = 0; k < 4; ++k) {
        const long long before = d.ctx.nowMs();
        EXPECT_FALSE(d.s.runPending(GemPendings::OpenDrive{'A', {28, 28, 32, 32}}));
        // The time is read from the fake machine's clock, so the lower limit of 900 + 128 = 1028
        // ms costs no real waiting.
        EXPECT_GE(d.ctx.nowMs() - before, 900 + 8 * 16); // the rattle and the eight frames of the box
        EXPECT_EQ(d.s.pointer, GemPointer::arrow);
    }
    ASSERT_EQ(d.s.windows.size(), 4u);
    // Each new window is shifted by 20 both ways: the fourth starts at 104 + 3 * 20 = 164 and 36 +
    // 3 * 20 = 96. Ids count up from 1.
    EXPECT_EQ(d.s.windows[3].frame, (GemRect{164, 96, 456, 300}));
    EXPECT_EQ(d.s.windows[3].id, 4);
    EXPECT_EQ(d.s.nextWindowId, 5);
    // The limit has to be tested before anything is shown: the fifth window is refused without the
    // clock moving, and only the alert appears.
    const long long before = d.ctx.nowMs();
    EXPECT_FALSE(d.s.runPending(GemPendings::OpenDrive{'A', {28, 28, 32, 32}}));
    EXPECT_EQ(d.ctx.nowMs(), before); // no rattle, no animation
    EXPECT_EQ(d.s.windows.size(), 4u);
    EXPECT_EQ(d.s.dialog->alert.lines[0], "No more windows.");
    EXPECT_FALSE(d.s.growOutline);
}

TEST(GemActions, FoldersAndTheirParents) {
    Desk d;
    d.up();
    // The id is kept instead of the reference, because pending actions look their window up by id
    // and the window is gone by the end of the test.
    const int id = d.openWindow("A:\\").id;
    d.s.windows[0].selected = {"GAMES"};
    d.s.windows[0].scroll = 1;
    // A folder opens in the same window: the path grows by its name, the frame stays, and scroll
    // and selection are cleared, since both belong to the old listing.
    EXPECT_FALSE(d.s.runPending(GemPendings::OpenFolder{id, "GAMES", {113, 83, 72, 43}}));
    EXPECT_EQ(d.s.windows[0].path, "A:\\GAMES\\");
    EXPECT_EQ(d.s.windows[0].scroll, 0);
    EXPECT_TRUE(d.s.windows[0].selected.empty());
    EXPECT_EQ(d.s.windows[0].frame, (GemRect{104, 36, 456, 300}));
    long long t = d.ctx.nowMs();
    // Inside a folder, Parent goes one level up and takes 400 ms, with 40 ms of slack for the
    // frame steps. At the root there is no level above, so the same action closes the window and
    // takes no time.
    EXPECT_FALSE(d.s.runPending(GemPendings::Parent{id}));
    EXPECT_GE(d.ctx.nowMs() - t, 400);
    EXPECT_LE(d.ctx.nowMs() - t, 440);
    EXPECT_EQ(d.s.windows[0].path, "A:\\");
    t = d.ctx.nowMs();
    EXPECT_FALSE(d.s.runPending(GemPendings::Parent{id}));
    EXPECT_EQ(d.ctx.nowMs(), t);
    EXPECT_TRUE(d.s.windows.empty());
    // Gone windows are skipped.
    EXPECT_FALSE(d.s.runPending(GemPendings::Parent{id}));
    EXPECT_FALSE(d.s.runPending(GemPendings::OpenFolder{id, "GAMES", {}}));
    EXPECT_EQ(d.ctx.nowMs(), t);
}

TEST(GemActions, FileOpenTakesTheSelection) {
    Desk d;
    d.up();
    d.s.icons[0].selected = true;
    d.s.openSelection();
    EXPECT_TRUE(std::holds_alternative<GemPendings::OpenDrive>(*d.s.pending));
    d.s.pending.reset();
    d.s.icons[0].selected = false;
    d.s.viewAsText = true;
    GemWindow& w = d.openWindow("A:\\");
    w.frame = {10, 30, 200, 120}; // three lines
    w.selected = {"README.TXT"};
    // A document raises its alert at once, with the file carried in the alert's first action,
    // while drives, folders and programs go through `pending`.
    d.s.openSelection();
    ASSERT_TRUE(d.s.dialog);
    EXPECT_EQ(d.s.dialog->alert.actions[0].document.fullName(), "README.TXT");
    d.s.dialog.reset();
    d.s.windows[0].selected = {"UTILITY"};
    d.s.openSelection();
    const auto folder = std::get<GemPendings::OpenFolder>(*d.s.pending);
    EXPECT_EQ(folder.name, "UTILITY");
    // The first text line starts 43 below the frame's top, so the fourth is at 30 + 43 + 48 = 121.
    // The work area ends at 69 + 61 = 130 and shows 9 of its 16 pixels, yet the rectangle is the
    // whole line, not cut.
    EXPECT_EQ(folder.from, (GemRect{11, 30 + 43 + 48, 179, 16})); // the fourth line, partly shown
    // An entry scrolled out of view opens from the work area.
    d.s.pending.reset();
    d.s.sort = GemSort::date; // 1ST_WORD.PRG comes seventh
    d.s.windows[0].selected = {"1ST_WORD.PRG"};
    d.s.openSelection();
    // The seventh line would start at 73 + 6 * 16 = 169, below the work area's end at 130, so the
    // whole work area stands in as the starting box.
    EXPECT_EQ(std::get<GemPendings::Launch>(*d.s.pending).from, (GemRect{11, 69, 179, 61}));
}

TEST(GemActions, DocumentsShowPrintAndCancel) {
    Desk d;
    d.up();
    const VornFile readme = gemFloppy().at("A:\\")[9];
    d.s.openEntry(readme, 0, {});
    d.s.activate(GemButtonRef::alert(2)); // Cancel
    EXPECT_FALSE(d.s.dialog);
    EXPECT_FALSE(d.s.showLines);
    d.s.openEntry(readme, 0, {});
    d.s.activate(GemButtonRef::alert(1)); // Print
    // Printing replaces the document's alert with another one, so unlike after Cancel a dialog is
    // still open and must be cleared.
    EXPECT_EQ(d.s.dialog->alert.lines[0], "The printer is not");
    d.s.dialog.reset();
    d.s.openEntry(readme, 0, {});
    d.s.activate(GemButtonRef::alert(0)); // Show
    ASSERT_TRUE(d.s.showLines);
    EXPECT_EQ(d.s.showLines->size(), 12u);
    // The next click only closes it.
    d.clickAt(44, 44);
    EXPECT_FALSE(d.s.showLines);
    // The point 44, 44 lies inside drive A's picture, which covers 28 to 59 both ways. A click
    // that got through would have selected the icon.
    EXPECT_FALSE(d.s.icons[0].selected);
    // A button index past the buttons only closes the alert.
    d.s.openAlert(GemAlerts::vt52());
    d.s.activate(GemButtonRef::alert(5));
    EXPECT_FALSE(d.s.dialog);
}

TEST(GemActions, FormattingEndsWriteProtected) {
    Desk d;
    d.up();
    d.s.openAlert(GemAlerts::format());
    d.s.activate(GemButtonRef::alert(0));
    ASSERT_TRUE(d.s.pending);
    const long long t = d.ctx.nowMs();
    // Pressing the button only stored the action. The time passes here, and the action ends in the
    // alert about the disk instead of an exit.
    EXPECT_FALSE(d.s.runPending(*d.s.pending));
    EXPECT_GE(d.ctx.nowMs() - t, 700);
    EXPECT_EQ(d.s.dialog->alert.lines[0], "The disk in drive A: is");
    EXPECT_FALSE(d.s.runPending(GemPendings::SaveDesktop{}));
    EXPECT_TRUE(d.s.windows.empty());
}

TEST(GemActions, LaunchingEndsInBombsAndARestart) {
    for (const char* name : {"CHESS.PRG", "DISKCOPY.TOS"}) {
        SCOPED_TRACE(name);
        // A new desk for each program, because a launch leaves the session with a black screen and
        // a frozen pointer.
        Desk d;
        d.up();
        const VornFile program = gemF(name, 1, "", "");
        bool sawWhite = false, sawBombs = false;
        // runPending returns only when the whole show is over, so what happens in between is
        // sampled by callbacks placed on the fake clock every 50 ms. The last one, at 5950, lies
        // beyond the longest run allowed below, 5133 ms.
        for (int ms = 0; ms < 6000; ms += 50)
            d.ctx.at(ms, [&] {
                // White counts only while there are no bombs, so a white screen behind the bombs
                // cannot pass for the blank screen that a .TOS program gets first.
                sawWhite = sawWhite || (d.s.bg == GemBackground::white && d.s.bombs == 0);
                sawBombs = sawBombs || d.s.bombs > 0;
            });
        EXPECT_EQ(d.s.runPending(GemPendings::Launch{program, {113, 83, 72, 43}}), GemExit::reboot);
        EXPECT_EQ(sawWhite, std::string(name) == "DISKCOPY.TOS");
        EXPECT_TRUE(sawBombs);
        EXPECT_EQ(d.s.bg, GemBackground::black);
        EXPECT_TRUE(d.s.pointerFrozen);
        // Rattle 1200 to 1800, eight frames of the box, (400), bombs 2500 and 200.
        const long long low = 1200 + 133 + 2700 + (std::string(name) == "DISKCOPY.TOS" ? 400 : 0);
        // For CHESS.PRG the limits are 4033 and 4733 ms, for DISKCOPY.TOS 4433 and 5133. The 600
        // covers the rattle's random length, the 100 is slack. No start time is subtracted, so
        // this rests on a new desk's clock starting at zero.
        EXPECT_GE(d.ctx.nowMs(), low);
        EXPECT_LE(d.ctx.nowMs(), low + 600 + 100);
    }
}

TEST(GemActions, EnterPressesTheDefaultButton) {
    Desk d;
    d.up();
    d.s.openAlert(GemAlerts::format());
    d.ctx.keyboard().inject(DOSKey::enter());
    // A key is only queued by inject and takes effect in a tick. The format alert's default is
    // Cancel, so Enter closes it and no formatting becomes pending.
    EXPECT_EQ(d.s.tick(GemTickMode::normal), GemTickResult::proceed);
    EXPECT_FALSE(d.s.dialog);
    EXPECT_FALSE(d.s.pending); // Cancel
    d.s.dialog = GemDialog{GemDialog::Kind::deskInfo, {}};
    d.ctx.keyboard().inject(DOSKey::enter());
    d.s.tick(GemTickMode::busy); // not while busy
    EXPECT_TRUE(d.s.dialog);
    d.s.tick(GemTickMode::normal);
    // A second Enter is sent, so the test does not settle whether the one from the busy tick is
    // kept or dropped. The dialog must be gone in either case.
    d.ctx.keyboard().inject(DOSKey::enter());
    d.s.tick(GemTickMode::normal);
    EXPECT_FALSE(d.s.dialog);
    // The control panel has no default button, so Enter leaves it open.
    d.s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
    d.ctx.keyboard().inject(DOSKey::enter());
    d.s.tick(GemTickMode::normal);
    EXPECT_TRUE(d.s.dialog);
}

} // namespace
