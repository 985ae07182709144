// SPDX-License-Identifier: GPL-2.0-or-later
#include "TurboPascalDemo.hpp"

#include <algorithm>
#include <cstdio>

#include "GuestContext.hpp"

namespace {

// Right-aligned in four places, so the digits stay in their column as the value grows: 7 becomes
// three spaces and a 7.
std::string counter(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%4d", value);
    return buffer;
}

} // namespace

TurboPascalDemo::TurboPascalDemo(GuestContext& context) : ctx_(context), ide_(context.screen()) {}

// Takes keys until it meets Escape, so other keys typed during the demo are discarded. Keys behind
// an Escape stay in the buffer.
bool TurboPascalDemo::tpCheckAbort() {
    auto keys = ctx_.keyboard().lock();
    while (const auto key = keys.take())
        if (key->kind == DOSKey::Kind::escape) return true;
    return false;
}

void TurboPascalDemo::tone(double frequency, int ms) {
    if (ctx_.playable(SoundEffect::dosTurboPascal)) ctx_.dosTone(frequency, ms);
}

bool TurboPascalDemo::menuStep(const TPMenu& menu) {
    ide_.tpOpenMenu(menu);
    ide_.tpDrawStatusBar(menu.status);
    ctx_.mydelay(menu.waitMs);
    // An abort leaves the menu open, which does no harm because the callers stop at once and run()
    // clears the screen.
    if (tpCheckAbort()) return true;
    ide_.tpCloseMenu(menu);
    return false;
}

bool TurboPascalDemo::tpAnimateFileNewMenu() {
    if (menuStep(tpFileMenu())) return true;
    ide_.tpDrawStatusBar(tpWelcomeStatus);
    return false;
}

bool TurboPascalDemo::tpAnimateCompileMenu() {
    if (menuStep(tpCompileMenu())) return true;
    ide_.tpUpdateVerticalScrollbar(1.0);
    // Repainting from the source text restores the part of the edit area that the open menu
    // covered.
    ide_.tpRepaintEditAreaFromSource();
    return false;
}

bool TurboPascalDemo::tpAnimateRunMenu() {
    if (menuStep(tpRunMenu())) return true;
    ide_.tpRepaintEditAreaFromSource();
    return false;
}

// Types the source line by line from row 3 down to row 22, checking for Escape before each pause
// so that typing can be broken off mid-line.
TPResult TurboPascalDemo::tpTypeSource() {
    DOSScreen& screen = ctx_.screen();
    screen.cursoron();
    int row = 3;
    const auto& source = tpPelmSource();
    for (std::size_t index = 0; index < source.size(); ++index) {
        const int lineNumber = static_cast<int>(index) + 1;
        // Starting at column 2, 77 characters reach column 78.
        const std::string line = source[index].substr(0, 77);
        const int length = static_cast<int>(line.size());
        screen.gotoxy(2, row);
        screen.textbackground(1);
        screen.textcolor(TurboPascalScreen::tpColor(line));
        // An empty line has no first character to write and goes straight to the pause between
        // lines.
        if (length > 0) {
            screen.write(line.substr(0, 1));
            // Here k is the next character to type, so it also gives the cursor position for the
            // border. The loop runs one past the end to give the last character a pause too: with
            // three characters, k = 4 waits and then leaves.
            for (int k = 2;; ++k) {
                if (tpCheckAbort()) return TPResult::aborted;
                if (k % 4 == 0) ide_.tpDrawBottomBorder(lineNumber, k);
                ctx_.mydelay(15 + ctx_.random().uniformInt(0, 25));
                if (k > length) break;
                screen.write(line.substr(static_cast<std::size_t>(k - 1), 1));
            }
        }
        ide_.tpDrawBottomBorder(lineNumber, length + 1);
        ctx_.mydelay(80 + ctx_.random().uniformInt(0, 100));
        ide_.tpUpdateVerticalScrollbar(static_cast<double>(lineNumber) / static_cast<double>(source.size()));
        // Once the cursor is on row 22 the text scrolls instead, and the following lines are all
        // typed on that row.
        if (row > 21)
            ide_.tpScrollEditAreaUp();
        else
            ++row;
        if (tpCheckAbort()) return TPResult::aborted;
    }
    screen.textcolor(15);
    screen.gotoxy(2, std::min(row, 22));
    return TPResult::completed;
}

void TurboPascalDemo::showCounters(int line, int total) {
    ide_.tpDialogLine(13, " Destination: Memory      Line number:     " + counter(line));
    ide_.tpDialogLine(14, " Free memory:  362K       Total lines:     " + counter(total));
}

// Counts through each unit in steps of about an eighth and returns true when Escape is pressed.
// The total shown is the finished units plus the lines reached in the current one.
bool TurboPascalDemo::tpCompile() {
    ide_.tpDrawDialogFrame(" Compiling ");
    ide_.tpDrawStatusBar("Compile source file");
    ide_.tpDialogLine(10, " Main file: PELM.PAS");
    showCounters(0, 0);
    int total = 0;
    for (const TPCompileUnit& unit : tpCompileUnits) {
        ide_.tpDialogLine(11, " Compiling: " + std::string(unit.name));
        tone(80, 12);
        // Short units step by 1, because a step of 0 would never finish. A unit of 100 lines steps
        // by 12, shows 12 to 96 and then 100, where the minimum below trims 108.
        const int step = unit.lines > 7 ? unit.lines / 8 : 1;
        int count = 0;
        do {
            count += step;
            const int shown = std::min(unit.lines, count);
            showCounters(shown, total + shown);
            if (tpCheckAbort()) return true;
            ctx_.mydelay(40);
        } while (count < unit.lines);
        total += unit.lines;
        ctx_.mydelay(150);
    }
    ide_.tpDialogLine(11, " Done.");
    showCounters(0, total);
    ide_.tpDialogLine(16, "       Compile successful: Press any key", 15, 1);
    tone(900, 60);
    tone(1100, 80);
    // Drops keys pressed during the compile, so only those typed in the following wait are seen by
    // the caller's check.
    ctx_.keyboard().flush();
    ctx_.mydelay(2000);
    ide_.tpRepaintEditAreaFromSource();
    return false;
}

// Returns as soon as a step reports Escape and leaves the screen as it stands; run() tidies up
// either way.
void TurboPascalDemo::runSteps() {
    ctx_.delayInterrupted() = false;
    ctx_.keyboard().flush();
    ctx_.screen().cursoroff();
    ide_.tpDrawIDE();
    ctx_.mydelay(700);
    if (tpCheckAbort()) return;

    if (tpAnimateFileNewMenu() || tpCheckAbort()) return;
    if (tpTypeSource() == TPResult::aborted) return;
    if (tpCheckAbort()) return;
    // The pause of 1.2 seconds is cut into 80 ms pieces so that Escape is answered quickly.
    for (int i = 0; i < 15; ++i) {
        if (tpCheckAbort()) return;
        ctx_.mydelay(80);
    }
    if (tpAnimateCompileMenu() || tpCheckAbort()) return;
    if (tpCompile() || tpCheckAbort()) return;
    if (tpAnimateRunMenu() || tpCheckAbort()) return;

    ide_.tpDrawStatusBar("Running...");
    tone(600, 30);
    tone(700, 30);
    tone(800, 40);
    ctx_.mydelay(400);
    for (int row = 1; row <= 25; ++row)
        ctx_.screen().fillRow(row, 7, 0, "");
    ctx_.mydelay(900);
}

// The restoring below follows both a finished and an aborted demo, with the colours set before the
// clear.
void TurboPascalDemo::run() {
    runSteps();
    DOSScreen& screen = ctx_.screen();
    screen.cursoron();
    screen.textcolor(7);
    screen.textbackground(0);
    screen.clrscr();
}
