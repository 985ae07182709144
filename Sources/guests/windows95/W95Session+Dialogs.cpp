// SPDX-License-Identifier: GPL-2.0-or-later
// The modal dialogs: their geometry, what a press and a button do, and how they are drawn.
#include <algorithm>
#include <cctype>

#include "W95Session.hpp"
#include "W95Texts.hpp"

namespace {
using Kind = W95Dialog::Kind;

// Lays out, draws and answers the single modal dialog held in the session. The rectangles are
// worked out afresh from the dialog's kind on each call, and pressing and drawing share those of
// the buttons, so a button is hit where it is seen. dialogDown marks a pressed button or sets a
// radio choice, while the close box acts at once. dialogButton carries out a button by its index
// and may replace the dialog, run a wait or end the session.
std::string trimmedLower(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::string t = s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
    for (char& c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}
} // namespace

W95Rect W95Session::dialogRect() const {
    if (!dialog) return {0, 0, 0, 0};
    switch (dialog->kind) {
    case Kind::newHardware:
        return {110, 90, 420, 256};
    case Kind::progress:
        return {140, 180, 360, 110};
    case Kind::run:
        return {8, 284, 350, 160};
    case Kind::shutDown:
        return {130, 120, 380, 210};
    case Kind::message: {
        int widest = 0;
        for (const std::string& line : dialog->lines)
            widest = std::max(widest, w95TextWidth(line));
        const int n = static_cast<int>(dialog->lines.size());
        const int b = static_cast<int>(dialog->buttons.size());
        // The box fits the wider of text and button row. Two lines, the widest 200 pixels, with
        // one button give a width of max(280, 101) = 280, so x = 180, y = (380 - 26) / 2 = 177 and
        // the height is 126.
        const int w = std::max(widest + 80, 81 * b + 20);
        return {(640 - w) / 2, (380 - 13 * n) / 2, w, 13 * n + 100};
    }
    }
    return {0, 0, 0, 0};
}

// A label's position here is the index dialogButton receives, so reordering these lists changes
// what the buttons do.
std::vector<std::string> W95Session::dialogButtons() const {
    if (!dialog) return {};
    switch (dialog->kind) {
    case Kind::message:
        return dialog->buttons;
    case Kind::newHardware:
        return {"OK", "Cancel", "Help"};
    case Kind::run:
        return {"OK", "Cancel", "Browse..."};
    case Kind::shutDown:
        return {"Yes", "No", "Help"};
    case Kind::progress:
        return {};
    }
    return {};
}

std::vector<W95Rect> W95Session::dialogButtonRects() const {
    const W95Rect r = dialogRect();
    // Without a dialog the list is empty and the loop does not run, which is why dialog can be
    // read inside it without a test.
    const int b = static_cast<int>(dialogButtons().size());
    std::vector<W95Rect> rects;
    for (int i = 0; i < b; ++i) {
        // Buttons are 75 wide with gaps of 6. A message centres its row: two buttons in a width of
        // 280 start at (280 - 162 + 6) / 2 = 62 and leave 62 on the right as well. The other kinds
        // measure their row from the right edge.
        if (dialog->kind == Kind::message)
            rects.push_back({r.x + (r.w - 81 * b + 6) / 2 + 81 * i, r.y + r.h - 35, 75, 23});
        else
            rects.push_back(
                {r.x + r.w - (dialog->kind == Kind::run ? 239 : 249) + 81 * i, r.y + r.h - 36, 75, 23});
    }
    return rects;
}

std::vector<W95Rect> W95Session::radioRects() const {
    const W95Rect r = dialogRect();
    std::vector<W95Rect> rects;
    if (!dialog) return rects;
    // Only the shut-down and new-hardware dialogs have choices; for the other kinds the list stays
    // empty.
    for (int i = 0; i < 4; ++i) {
        if (dialog->kind == Kind::shutDown)
            rects.push_back({r.x + 62, r.y + 56 + 22 * i, 300, 18});
        else if (dialog->kind == Kind::newHardware)
            rects.push_back({r.x + 22, r.y + 108 + 22 * i, 360, 18});
    }
    return rects;
}

void W95Session::dialogDown(int x, int y) {
    if (!dialog) return;
    const W95Rect r = dialogRect();
    const int right = r.x + r.w;
    // The close box in the caption stands for a message's last button and for button 1, Cancel or
    // No, in the others. A progress dialog ignores it.
    if (x >= right - 21 && x < right - 5 && y >= r.y + 5 && y < r.y + 19) {
        if (dialog->kind == Kind::message)
            dialogButton(static_cast<int>(dialog->buttons.size()) - 1);
        else if (dialog->kind != Kind::progress)
            dialogButton(1);
        return;
    }
    const auto buttons = dialogButtonRects();
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
        if (buttons[static_cast<std::size_t>(i)].contains(x, y)) {
            // The press is only remembered here, and nothing is carried out yet; drawDialog uses
            // it to show the button pushed in.
            dialogPressed = i;
            return;
        }
    const auto radios = radioRects();
    for (int i = 0; i < static_cast<int>(radios.size()); ++i)
        if (radios[static_cast<std::size_t>(i)].contains(x, y)) {
            dialog->choice = i;
            return;
        }
}

void W95Session::dialogButton(int i) {
    if (!dialog) return;
    sceneDirty = true;
    // A copy, because the cases below reset or replace the dialog and still read its text, choice
    // and actions.
    const W95Dialog d = *dialog;
    switch (d.kind) {
    case Kind::message:
        dialog.reset();
        // The message is already closed here, so an index without an action, such as the -1 from
        // the close box of a message without buttons, merely dismisses it.
        if (i < 0 || i >= static_cast<int>(d.actions.size())) return;
        switch (d.actions[static_cast<std::size_t>(i)]) {
        case W95DialogAction::close:
            return;
        case W95DialogAction::retryFloppy:
            perform(W95Action::of(W95Action::Kind::floppy));
            return;
        case W95DialogAction::insertDisk:
            // With the old message gone, the hourglass runs over the bare desktop, and the next
            // message appears only after it.
            busyWait(1600, false);
            dialog = W95Dialog::message(W95Texts::copyingTitle, "error", W95Texts::copyingLines, {"OK"},
                                        {W95DialogAction::close});
            sceneDirty = true;
            return;
        }
        return;
    case Kind::newHardware:
        // Set for whichever button was pressed, including Help, which leaves the dialog open.
        hardwareDone = true;
        if (i == 0) {
            dialog = W95Dialog::of(Kind::progress);
            // drawDialog measures the progress from this moment.
            dialog->started = now();
        } else if (i == 1) {
            dialog.reset();
        }
        return;
    case Kind::progress:
        return;
    case Kind::run:
        if (i == 0) {
            dialog.reset();
            // Blanks and case do not matter for the comparison, so " Dos " opens the DOS prompt.
            // The error message further down shows the text as it was typed.
            const std::string word = trimmedLower(d.text);
            if (word.empty()) return;
            if (word == "command" || word == "command.com" || word == "dos" || word == "cmd")
                exit(W95SessionExit::dosPrompt);
            busyWait(400, false);
            dialog = W95Dialog::message(d.text, "error", W95Texts::cannotFind(d.text), {"OK"},
                                        {W95DialogAction::close});
            sceneDirty = true;
        } else if (i == 1) {
            dialog.reset();
        } else if (i == 2) {
            dialog = W95Dialog::message("Browse", "error", W95Texts::browseLines, {"OK"},
                                        {W95DialogAction::close});
        }
        return;
    case Kind::shutDown:
        if (i == 0) {
            dialog.reset();
            switch (d.choice) {
            // The first three choices end the session, so none has a break: shutDownSequence
            // finishes with exit and does not come back to fall into the next case.
            case 0:
                shutDownSequence(false);
            case 1:
                shutDownSequence(true);
            case 2:
                exit(W95SessionExit::dosPrompt);
            default:
                // The fourth choice keeps the session running: the windows and menus are dropped
                // and the desktop returns after the hourglass.
                windows.clear();
                menus.clear();
                busyWait(1500, false);
                sceneDirty = true;
                return;
            }
        } else if (i == 1) {
            dialog.reset();
        }
        return;
    }
}

void W95Session::drawDialog(W95Canvas& c, const W95Dialog& d) const {
    // The geometry comes from the session's current dialog, not from d, so d must be that same
    // dialog or its contents would not match the box and buttons.
    const W95Rect r = dialogRect();
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    // Dimming comes before the box is painted, so that it affects only what lies behind.
    if (d.kind == Kind::shutDown) c.dim();
    c.fill(r, 7);
    c.raised(r, false);
    c.frame({x + 2, y + 2, w - 4, h - 4}, 7);
    const char* title = d.kind == Kind::message ? d.title.c_str()
                        : (d.kind == Kind::newHardware || d.kind == Kind::progress)
                            ? W95Texts::newHardwareTitle
                        : d.kind == Kind::run ? W95Texts::runTitle
                                              : W95Texts::shutDownTitle;
    c.caption({x + 3, y + 3, w - 6, 18}, title, std::nullopt, true, {"close"});
    auto radio = [&](int k, int rx, int ry) {
        c.blit(W95Art::get(k == d.choice ? "glyph_radioOn" : "glyph_radioOff"), rx, ry);
    };
    switch (d.kind) {
    case Kind::message:
        c.blit(W95Art::get(d.icon), x + 14, y + 34);
        for (std::size_t k = 0; k < d.lines.size(); ++k)
            c.text(d.lines[k], x + 60, y + 36 + 13 * static_cast<int>(k), 0);
        break;
    case Kind::newHardware:
        c.blit(W95Art::get("unknownDevice"), x + 16, y + 32);
        c.text(W95Texts::unknownDevice, x + 62, y + 42, 0, true);
        for (int cx = x + 12; cx <= x + w - 13; ++cx) {
            c.set(cx, y + 76, 8);
            c.set(cx, y + 77, 15);
        }
        c.text(W95Texts::selectDriver, x + 16, y + 88, 0);
        for (int k = 0; k < 4; ++k) {
            radio(k, x + 24, y + 110 + 22 * k);
            c.text(W95Texts::driverChoices[static_cast<std::size_t>(k)], x + 44, y + 111 + 22 * k, 0);
        }
        break;
    case Kind::progress: {
        c.text(W95Texts::buildingDatabase, x + 16, y + 34, 0);
        c.sunken({x + 16, y + 56, w - 32, 20}, 15);
        const double t = now() - d.started;
        const double s = ctx.guestScale();
        // Reaches 99 after three scaled seconds and stays there; the lower bound of 0.1 avoids
        // dividing by zero when the scale is 0. At scale 1 after 1.5 seconds, 99 * 1.5 / 3 is cut
        // to 49.
        const int p = std::min(static_cast<int>(99 * t / std::max(3 * s, 0.1)), 99);
        // Blocks are 9 pixels apart and p is a percentage, hence 900. At a width of 360, 49
        // percent gives 49 * 322 / 900 = 17 blocks, and 99 percent gives 35.
        const int blocks = p * (w - 38) / 900;
        for (int k = 0; k < blocks; ++k)
            c.fill({x + 19 + 9 * k, y + 59, 7, 14}, 4);
        c.text(std::to_string(p) + "%", x + w - 48, y + 82, 0);
        break;
    }
    case Kind::run: {
        c.blit(W95Art::get("startRun"), x + 14, y + 32);
        c.text(W95Texts::runLine1, x + 56, y + 32, 0);
        c.text(W95Texts::runLine2, x + 56, y + 45, 0);
        c.text(W95Texts::runOpen, x + 14, y + 80, 0);
        c.sunken({x + 56, y + 76, w - 72, 21}, 15);
        // The text stays inside the field, left of the drop-down button; a longer one scrolls
        // left so the caret stays in view.
        const W95Rect field{x + 58, y + 78, w - 92, 17};
        const int caret = x + 62 + w95TextWidth(d.text);
        // In a box 350 wide the caret may go no further than x + 314. Text 300 pixels wide puts it
        // at x + 362, so text and caret both move left by 48; shorter text does not move.
        const int shift = std::max(0, caret - (field.x + field.w - 2));
        c.text(d.text, x + 61 - shift, y + 81, 0, false, 1, field);
        for (int cy = y + 80; cy <= y + 92; ++cy)
            c.set(caret - shift, cy, 0);
        const W95Rect drop{x + w - 34, y + 78, 16, 17};
        c.raised(drop, true);
        const W95Sprite& arrow = W95Art::scrollDown();
        c.paint(arrow, drop.x + (drop.w - arrow.w) / 2, drop.y + (drop.h - arrow.h) / 2, 0);
        break;
    }
    case Kind::shutDown:
        c.blit(W95Art::get("shutDown"), x + 16, y + 34);
        c.text(W95Texts::shutDownQuestion, x + 64, y + 36, 0);
        for (int k = 0; k < 4; ++k) {
            radio(k, x + 64, y + 58 + 22 * k);
            c.text(W95Texts::shutDownChoices[static_cast<std::size_t>(k)], x + 84, y + 59 + 22 * k, 0);
        }
        break;
    }
    const auto labels = dialogButtons();
    const auto rects = dialogButtonRects();
    // Outside messages the first button, OK or Yes, is drawn as the default.
    const int def = d.kind == Kind::message ? d.defaultButton : 0;
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        const W95Rect br = rects[static_cast<std::size_t>(i)];
        // The button looks pushed only while the pointer is over it. Drawing leaves dialogPressed
        // alone, so sliding off raises the button and sliding back pushes it in again.
        const bool isPressed = dialogPressed == i && br.contains(static_cast<int>(px), static_cast<int>(py));
        c.button(labels[static_cast<std::size_t>(i)], br, i == def, isPressed, i == def, false);
    }
}
