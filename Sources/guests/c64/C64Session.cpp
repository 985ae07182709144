// SPDX-License-Identifier: GPL-2.0-or-later
#include "C64Session.hpp"

#include <algorithm>
#include <chrono>

#include "C64Font.hpp"
#include "GuestContext.hpp"

// Plays a fixed BASIC scene on a 40 by 25 grid of characters. The script in show writes cells
// through type and writeln, which only mark the picture dirty; it reaches the screen when pause
// calls present. The same pauses look for keys, and checkKeys leaves the script by throwing a
// C64ExitSignal that run catches. The constructor blanks the cells because the array has no
// initial value of its own.
C64Session::C64Session(GuestContext& context, bool autorun) : ctx(context), fromAutorun(autorun) {
    cells.fill(' ');
}

C64Exit C64Session::run() {
    DOSScreen& screen = ctx.screen();
    if (!fromAutorun) {
        // Keys typed before the start must not end the script or skip its pauses.
        ctx.delayInterrupted() = false;
        ctx.keyboard().flush();
    }
    screen.cursoroff();
    screen.enterPixelMode(1, frameWidth, frameHeight, c64Palette(),
                          static_cast<double>(frameWidth) / frameHeight);

    C64Exit exit = C64Exit::finished;
    try {
        show();
    } catch (const C64ExitSignal& signal) {
        // Both handlers end here rather than leaving run, so the pixel mode entered above is
        // always left again.
        exit = signal.exit;
    } catch (...) {
        exit = C64Exit::finished;
    }

    screen.leavePixelMode();
    screen.cursoron();
    // Checked only after pixel mode is left and the cursor is back; the text screen is then not
    // cleared.
    if (ctx.stopping()) return exit;
    screen.textcolor(7);
    screen.textbackground(0);
    screen.clrscr();
    return exit;
}

void C64Session::show() {
    present();
    pause(400);
    newline();
    writeln("    **** COMMODORE 64 BASIC V2 ****");
    newline();
    pause(500);
    // These 39 characters just fit: a 40th would wrap in put, and the newline of writeln would
    // then add an empty row.
    writeln(" 64K RAM SYSTEM  38911 BASIC BYTES FREE");
    newline();
    pause(3000);
    writeln("READY.");
    cursorVisible = true;
    pause(1000);

    // Shows "10 FOR N=1 TO 10". Its 16 visible characters and 5 hesitations take 21 steps of 100
    // ms, or 2.1 s of nominal time.
    type("10@@@ FOR N=1 TO @@10");
    type("20@@@@@@ PRINT @@@@@\"HELLO WORLD\"");
    type("30@@@ NE@@@XT N");
    pause(2000);

    type("LIST");
    cursorVisible = false;
    writeln("10 FOR N=1 TO 10");
    writeln("20 PRINT \"HELLO WORLD\"");
    writeln("30 NEXT N");
    newline();
    writeln("READY.");
    cursorVisible = true;
    pause(3000);

    type("RUN");
    cursorVisible = false;
    for (int i = 0; i < 10; ++i) {
        // The first line lands on row 16, so the ninth is written on row 24, the last, and its
        // newline is the first to scroll the screen.
        writeln("HELLO WORLD");
        pause(200);
    }
    newline();
    writeln("READY.");
    cursorVisible = true;
    pause(4000);

    type("EXIT");
    pause(500);
}

void C64Session::pause(int ms) {
    for (int remaining = ms; remaining > 0;) {
        // A stopping machine skips every wait; the next key check in `type` ends the script.
        if (ctx.stopping()) return;
        checkKeys();
        const int step = std::min(remaining, 50);
        const long long length = ctx.delayInterrupted() ? 0 : ctx.settings().delayMs(step);
        int steps = 1;
        // A length of zero must not reach restSteps, which divides by it; mydelay takes that step
        // instead.
        if (length == 0)
            ctx.mydelay(step);
        else
            steps = restSteps(step == 50 ? remaining / 50 : 1, msToNanos(static_cast<double>(length)));
        present();
        // Only the steps that went by are subtracted. A pause of 400 offers 8 steps; if restSteps
        // returns 3, 250 ms remain and the loop looks at keys and blink again.
        remaining -= steps * step;
    }
}

int C64Session::restSteps(int count, Clock::Nanos length) {
    Clock& clock = ctx.clock();
    const Clock::Nanos start = clock.now();
    int last = count;
    if (dirty) {
        last = 1;
    } else {
        // Finds the first step end with another blink phase. With 50 ms steps and a flip 120 ms
        // after the start, k = 3 is chosen and the wait ends at 150 ms.
        for (int k = 1; k < count; ++k) {
            if (blinkPhaseAt(start + k * length) == lastBlinkOn) continue;
            last = k;
            break;
        }
    }
    const Clock::Nanos end = start + last * length;
    for (;;) {
        ctx.restUntil(end);
        const Clock::Nanos now = clock.now();
        if (now >= end || ctx.stopping()) return last;
        if (ctx.keyboard().keypressed()) {
            // The key is looked at where its step ends, as a wait of one step would have.
            const int k = std::min(static_cast<int>((now - start) / length) + 1, last);
            ctx.sleepMs(std::chrono::duration<double, std::milli>(start + k * length - now).count());
            return k;
        }
    }
}

void C64Session::type(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        checkKeys();
        if (*p != '@') put(*p);
        pause(100);
    }
    newline();
}

void C64Session::checkKeys() {
    if (fromAutorun) {
        // The key stays queued for the DOS prompt the user is handed.
        if (ctx.keyboard().keypressed() || ctx.delayInterrupted()) throw C64ExitSignal{C64Exit::key};
        return;
    }
    // Typing by hand does not disturb the script; only Escape ends it.
    while (const auto key = ctx.keyboard().tryReadkey())
        if (key->kind == DOSKey::Kind::escape) throw C64ExitSignal{C64Exit::escape};
}

void C64Session::put(char character) {
    cells[static_cast<std::size_t>(row * columns + col)] = character;
    dirty = true;
    // Writing column 39 wraps at once, so col stays a valid index between calls.
    if (++col >= columns) newline();
}

void C64Session::newline() {
    col = 0;
    if (row < rows - 1) {
        ++row;
    } else {
        // On the last row the text moves up by 40 cells and row stays 24. Copying forwards is
        // right for this overlap, as the target lies before the source.
        std::copy(cells.begin() + columns, cells.end(), cells.begin());
        std::fill(cells.end() - columns, cells.end(), ' ');
    }
    dirty = true;
}

void C64Session::writeln(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        put(*p);
    newline();
}

bool C64Session::blinkPhase() {
    return blinkPhaseAt(ctx.clock().now());
}

bool C64Session::blinkPhaseAt(Clock::Nanos when) const {
    if (!cursorVisible) return false;
    // Counts thirds of a second; even ones show the cursor. At 0.5 s the count is 1 (off), at 0.7
    // s it is 2 (on).
    const auto thirds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when).count() * 3 / 1'000'000'000;
    return thirds % 2 == 0;
}

void C64Session::present() {
    // Read once, so the phase drawn is also the one remembered for the next comparison.
    const bool blinkOn = blinkPhase();
    if (!dirty && blinkOn == lastBlinkOn) return;
    drawFrame(blinkOn);
    canvas.present(ctx.screen());
    dirty = false;
    lastBlinkOn = blinkOn;
}

void C64Session::drawFrame(bool blinkOn) {
    canvas.fill(1);
    canvas.fillRect(paperX, paperY, paperWidth, paperHeight, 0);

    const auto& font = c64Font();
    const C64Glyph blank = font.at(' ');
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const char ch = cells[static_cast<std::size_t>(r * columns + c)];
            const bool inverted = blinkOn && r == row && c == col;
            // A blank is already paper, except under the cursor, where it has to be drawn as a
            // light block.
            if (ch == ' ' && !inverted) continue;
            const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
            const auto found = font.find(upper);
            const C64Glyph& glyph = found != font.end() ? found->second : blank;
            const int x = paperX + 8 * c, y = paperY + 8 * r;
            if (inverted)
                canvas.glyph(glyph, 1, 8, 8, x, y, 0, 1);
            else
                canvas.glyph(glyph, 1, 8, 8, x, y, 1);
        }
    }
}
