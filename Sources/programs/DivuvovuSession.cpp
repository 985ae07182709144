// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "Cp437.hpp"
#include "DebugLog.hpp"
#include "DivuvovuData.hpp"
#include "DivuvovuSession.hpp"
#include "GuestContext.hpp"
#include "Text.hpp"

namespace {

// Character codes of code page 437 for the box lines, the bars and the logo.
constexpr std::uint8_t kDiamond = 4, kArrow = 16, kBar = 179, kRightTee = 180, kDoubleV = 186,
                       kTopRight = 187, kBottomRight = 188, kLeftTee = 195, kLine = 196, kBottomLeft = 200,
                       kTopLeft = 201, kDoubleH = 205, kBlock = 219;

std::string repeat(std::uint8_t byte, int count) {
    return Cp437::repeat(byte, count);
}

// Cuts longer texts too, which keeps the right border of the box in line whatever the text.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// A figure's whole part, rounded, and then two random digits after the point.
std::string withCents(double value, std::size_t width, int cents) {
    return Text::fixed(value, 0, width) + "." + (cents < 10 ? "0" : "") + std::to_string(cents);
}

// Text at (x, y) in fg/bg under one hold of the lock, clipped at the last shown column so no
// row wraps or scrolls; the cursor ends behind the text. Returns the column behind it.
int put(DOSScreen& screen, int x, int y, std::uint8_t fg, std::uint8_t bg, const std::string& text) {
    // The row is not checked, so callers must pass one that exists. The colours stay in effect
    // afterwards, and clearFrom relies on that.
    auto s = screen.lock();
    s->_foreground = fg;
    s->_background = bg;
    const int columns = s->columns;
    // A start beyond the last column is pulled back onto it, so on a narrow screen such a text
    // shows its first character there.
    int col = std::clamp(x, 1, columns);
    for (char c : text) {
        if (col > columns) break;
        s->cells[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(col - 1)] =
            DOSCell{static_cast<std::uint8_t>(c), fg, bg};
        ++col;
    }
    s->_cursorX = std::min(col, columns);
    s->_cursorY = y;
    // May be one past the last column when the text fills the row; the cursor itself is held on
    // the last column.
    return col;
}

// Blanks from column `from` to the end of row y in the colours in effect.
void clearFrom(DOSScreen& screen, int from, int y) {
    // Must follow a put that set the wanted colours. If that put filled the row, the start lies
    // past the end and nothing is written.
    auto s = screen.lock();
    for (int c = from; c <= s->columns; ++c)
        s->cells[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(c - 1)] =
            DOSCell{' ', s->_foreground, s->_background};
}

// The ranges count from 1, hence the c - 1. The first row, 21 long with the range 21 to 21,
// becomes 20 blanks and one diamond.
std::string logoText(const DivuvovuLogoRow& row) {
    std::string text(static_cast<std::size_t>(row.length), ' ');
    for (auto [from, to] : row.diamonds)
        for (int c = from; c <= to; ++c)
            text[static_cast<std::size_t>(c - 1)] = static_cast<char>(kDiamond);
    return text;
}

void drawTitleScreen(DOSScreen& screen) {
    screen.clrscr();
    const auto& logo = divuvovuLogo;
    for (int row = 1; row <= 12; ++row) {
        // The column behind the logo row is where the words on rows 8 and 10 go on, so the row
        // lengths in the table place them.
        const int end = put(screen, 1, row, 13, 0, logoText(logo[static_cast<std::size_t>(row - 1)]));
        if (row == 8) put(screen, end, row, 7, 0, "   S y s t e m  S p e e d  T e s t  ");
        if (row == 10) put(screen, end, row, 7, 0, "          V e r s i o n  6.00");
    }
    put(screen, 1, 15, 7, 0, padded(divuvovuCopyright, 72));
    put(screen, 1, 18, 7, 0, padded(divuvovuSwitchesHeading, 72));
    for (std::size_t i = 0; i < divuvovuSwitches.size(); ++i)
        put(screen, 1, 20 + static_cast<int>(i), 7, 0,
            padded(std::string(21, ' ') + divuvovuSwitches[i], 72));
    put(screen, 1, 25, 0, 7,
        "                  Press a key or a mouse button to continue...                 ");
}

// Everything the keys change. The screen is drawn from these values alone, so a key handler sets a
// field and then redraws the part that shows it.
struct Run {
    int cpuIndex = 4;
    int clockIndex = 8;
    int fpuIndex = 4;
    int gpuIndex = 2;
    double atMHz = 850;
    double fpuMHz = 2125;
    double videoRate = 5000;
    double scale = 6;
    // Either 0 for the video scale up to 10000 or 1 for the one from 10000 to 20000. It is
    // multiplied by 10000 to give the start of the bar.
    double videoHigh = 0;

    // The colour tells whether the scale is below, at or above its starting value. Comparing with
    // 6 exactly works because doubling and halving a double here loses nothing.
    std::uint8_t frame() const { return scale < 6 ? 11 : scale == 6 ? 14 : 13; }
};

// Eleven labels, six cells apart. At scale 6 and factor 30 they start at 300, go up by 180 and end
// at 2100. Both numbers are cut to whole ones, so at scale 0.75 the start is 37 and not 37.5.
std::string scaleRow(double scale, double stepFactor) {
    std::string row(7, ' ');
    const int first = static_cast<int>(50 * scale);
    const int step = static_cast<int>(stepFactor * scale);
    char buf[32];
    for (int i = 0; i < 11; ++i) {
        std::snprintf(buf, sizeof buf, "%4d  ", first + i * step);
        row += buf;
    }
    return row;
}

// One bar: blocks for the figure's place on a 61-cell scale, or the below-scale marker.
std::string barLine(double value, double base, double perCell, int capBlocks, const std::string& figure,
                    int& n) {
    n = 0;
    if (value < base) return "< below scale > " + figure;
    // 850 on the CPU scale at 6 has base 300 and about 29.5 per cell, so 550 / 29.5 gives 18
    // blocks. The count goes back through n uncapped, and as 0 when the value is below the scale.
    n = static_cast<int>((value - base) / perCell);
    if (n <= 60) return repeat(kBlock, n) + " " + figure;
    // A bar past the end is drawn shorter than 60 blocks to leave room for the arrow and the
    // figure. 57 blocks with a figure such as 2500.00 and its unit end at column 78.
    return repeat(kBlock, capBlocks) + " " + repeat(kArrow, 1) + figure;
}

} // namespace

void DivuvovuSession::run(bool autoMode) {
    debugLog(std::string("cmdLandmark: start autoMode=") + (autoMode ? "true" : "false"));
    DOSScreen& screen = ctx_.screen();
    DOSKeyboard& keyboard = ctx_.keyboard();
    screen.cursoroff();
    // Nobody is there to press a key in an automatic run, so it goes straight to the test.
    if (!autoMode) {
        drawTitleScreen(screen);
        ctx_.readkeyOrIdle();
    }

    Run run;
    // Taken after the title screen, so the time spent there does not count towards a limit.
    const auto startTime = ctx_.clock().now();
    auto lastKeyTime = startTime;

    // The left tee stands in column 9, the same column in which the bars begin.
    const std::string sideRule =
        std::string(8, ' ') + repeat(kLeftTee, 1) + repeat(kLine, 61) + repeat(kRightTee, 1);
    auto boxRow = [](const std::string& text) {
        return repeat(kDoubleV, 1) + padded(text, 45) + repeat(kDoubleV, 1);
    };

    // Draws all the fixed parts from the current values but leaves the bars empty; the next
    // writeResults fills them in.
    auto drawMainScreen = [&] {
        const std::uint8_t frame = run.frame();
        // The colours are set before the clear so that the whole screen takes them.
        screen.textcolor(15);
        screen.textbackground(4);
        screen.clrscr();
        put(screen, 1, 1, 7, 0, padded(" System Speed Test for Pelmora '95 Computer", 80));
        put(screen, 1, 4, 15, 4, std::string(30, ' '));
        put(screen, 31, 4, frame, 0, repeat(kTopLeft, 1) + repeat(kDoubleH, 45) + repeat(kTopRight, 1));
        put(screen, 1, 5, 15, 4, " CPU Type : " + lqCPUs[static_cast<std::size_t>(run.cpuIndex)]);
        put(screen, 31, 5, frame, 0, boxRow("    This computer performs like a"));
        put(screen, 1, 6, 15, 4,
            " CPU Clock: " + lqSpeeds[static_cast<std::size_t>(run.clockIndex)] + " MHz" +
                std::string(7, ' '));
        // The figures in this box change only when the main screen is redrawn, while the bars
        // below follow the values on every pass.
        put(screen, 31, 6, frame, 0,
            boxRow("  " + Text::fixed(run.atMHz, 0, 5) + " MHz AT with a " + Text::fixed(run.fpuMHz, 0, 5) +
                   " MHz 80287."));
        put(screen, 1, 7, 15, 4, " FPU Type : " + lqFPUs[static_cast<std::size_t>(run.fpuIndex)]);
        put(screen, 31, 7, frame, 0, boxRow(""));
        put(screen, 1, 8, 15, 4, " GPU Type : " + lqGPUs[static_cast<std::size_t>(run.gpuIndex)]);
        put(screen, 31, 8, frame, 0, boxRow("        TARVEN SYSTEMS UNLIMITED"));
        put(screen, 1, 9, 15, 4, std::string(30, ' '));
        put(screen, 31, 9, frame, 0, boxRow("  Contact us right away for more details!"));
        put(screen, 1, 10, 15, 4, " Scale    :" + std::string(19, ' '));
        put(screen, 31, 10, frame, 0,
            repeat(kBottomLeft, 1) + repeat(kDoubleH, 45) + repeat(kBottomRight, 1));
        put(screen, 1, 12, 15, 4, scaleRow(run.scale, 30));
        put(screen, 1, 13, 15, 4, sideRule);
        put(screen, 1, 14, 15, 4, "   CPU :");
        put(screen, 1, 16, 15, 4, scaleRow(run.scale, 45));
        put(screen, 1, 17, 15, 4, sideRule);
        put(screen, 1, 18, 15, 4, "   FPU :");
        // The labels must match the start of the bar, which writeResults takes from the same
        // videoHigh.
        put(screen, 1, 20, 15, 4,
            run.videoHigh == 0 ? "        0    1000  2000  3000  4000  5000  6000  7000  8000  9000  10000"
                               : "    10000   11000 12000 13000 14000 15000 16000 17000 18000 19000  20000");
        put(screen, 1, 21, 15, 4, sideRule);
        put(screen, 1, 22, 15, 4, " Video :");
        const std::string bar = repeat(kBar, 1);
        put(screen, 1, 25, 7, 0,
            "          F3/F4=CPU/FPU Scale " + bar + " F5/F6=Vid Scale " + bar + " F9=Retest " + bar +
                " F10=Sound" + bar + "ESC=End");
    };

    // Rewrites the three bars and the clock in place, without a clear. Each put is followed by
    // clearFrom, which removes what is left of a longer bar from the pass before.
    auto writeResults = [&] {
        const double s = run.scale;
        const double x = (1000 - run.atMHz) * (1000 - run.atMHz) + 1500000 * (25 - run.atMHz / 10);
        const long long c = static_cast<long long>(x);
        // A slower figure gives a longer tone. 225 MHz makes c 4350625 and d 5, while 850 MHz
        // makes c negative and d 1. The lower bound keeps d from becoming zero or negative.
        const int d = c >= 400000000 ? 500 : c < 800000 ? 1 : static_cast<int>(c / 800000);
        if (ctx_.playable(SoundEffect::dosLandmark)) ctx_.dosTone(2000, d);

        const std::uint8_t frame = run.frame();
        int n = 0;
        // The digits after the point are drawn anew on each pass, so the figure flickers like a
        // live measurement although the value stands still.
        const std::string cpuFigure = withCents(run.atMHz, 4, ctx_.random().uniformInt(0, 99));
        int end =
            put(screen, 9, 14, frame, 4, barLine(run.atMHz, 50 * s, s * 300 / 61, 57, cpuFigure, n) + " MHz");
        clearFrom(screen, end, 14);

        // Derived from the AT figure on every pass, so the keys that change that one move both
        // bars: 850 gives 2125.
        run.fpuMHz = 2.5 * run.atMHz;
        if (run.fpuIndex < 2) {
            end = put(screen, 9, 18, frame, 4, "No coprozessor");
        } else {
            const std::string fpuFigure = withCents(run.fpuMHz, 5, ctx_.random().uniformInt(0, 99));
            end = put(screen, 9, 18, frame, 4,
                      barLine(run.fpuMHz, 50 * s, s * 500 / 61, 56, fpuFigure, n) + " MHz");
        }
        clearFrom(screen, end, 18);

        int videoCells = 0;
        end = put(screen, 9, 22, frame, 4,
                  barLine(run.videoRate, 10000 * run.videoHigh, 10000.0 / 61, 57,
                          Text::fixed(run.videoRate, 2, 5), videoCells));
        clearFrom(screen, end, 22);
        // Sets the unit so that it ends under the last block. 5000 on the low scale gives 30
        // cells, so 24 blanks and then six letters end at the bar's 30th cell. Bars shorter than
        // the unit leave it at the left edge.
        const int indent = videoCells >= 6 ? std::min(61, videoCells) - 6 : 0;
        end = put(screen, 9, 23, frame, 4, std::string(static_cast<std::size_t>(indent), ' ') + "chr/ms");
        clearFrom(screen, end, 23);

        const std::time_t now = ctx_.clock().wallTime();
        std::tm local{};
        localtime_r(&now, &local);
        // By hand: strftime's %p follows the locale and is empty in many.
        char clockText[32];
        // Hour 0 and hour 12 both show as 12, and 13 shows as 1.
        const int h12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
        std::snprintf(clockText, sizeof clockText, "%02d:%02d:%02d %s", h12, local.tm_min, local.tm_sec,
                      local.tm_hour < 12 ? "AM" : "PM");
        // The eleven characters end exactly at column 80.
        put(screen, 70, 1, 7, 0, clockText);
    };

    // Asked after each pass. An automatic run ends after five seconds and never looks at the idle
    // limit; a person's run has a time limit only if idleGiveUp gives one, counted in seconds from
    // the last key.
    auto over = [&] {
        // The stop's Escape can be swept away with the repeats after a key, so the stop
        // request itself ends the run too.
        if (ctx_.stopping()) return true;
        const auto now = ctx_.clock().now();
        if (autoMode) return now - startTime > std::chrono::seconds(5);
        if (const auto limit = ctx_.idleGiveUp()) return now - lastKeyTime > msToNanos(*limit * 1000);
        return false;
    };

    // Overwrites one field in the main screen's colours. The new text must be as long as the old
    // one, because nothing is cleared behind it.
    auto rewrite = [&](int x, int y, const std::string& text) { put(screen, x, y, 15, 4, text); };

    drawMainScreen();
    bool running = true;
    while (running) {
        // Drops the repeats of a held key, so one step is taken and shown before the next key
        // counts.
        keyboard.flush();
        while (!keyboard.keypressed()) {
            writeResults();
            // A pass whose pause is skipped (warp above 8, an interrupted delay) still yields.
            ctx_.framePause(100);
            if (over()) {
                running = false;
                break;
            }
        }
        if (!running) break;

        lastKeyTime = ctx_.clock().now();
        const std::optional<DOSKey> key = keyboard.tryReadkey();
        // The key may be gone by the time it is read, and then the wait simply starts again.
        if (!key) continue;
        using K = DOSKey::Kind;
        using E = DOSExtendedKey;
        if (key->kind == K::escape) break;
        if (key->kind == K::enter) {
            run.atMHz = 225;
            run.videoRate = 5000;
            run.fpuMHz = 542;
        } else if (key->isChar()) {
            switch (key->value) {
            case '+':
                // A step is 5 percent of the current value, so up and down do not cancel out: 850
                // goes to 892.5 and back to 847.875. The limits keep the figure within 1 to 2999.
                run.atMHz = std::min(2999.0, run.atMHz + run.atMHz / 20);
                break;
            case '-':
                run.atMHz = std::max(1.0, run.atMHz - run.atMHz / 20);
                break;
            case '1':
                // Wraps from the last entry to the first. Only the name is rewritten; the bars do
                // not depend on it.
                run.cpuIndex = (run.cpuIndex + 1) % static_cast<int>(lqCPUs.size());
                rewrite(13, 5, lqCPUs[static_cast<std::size_t>(run.cpuIndex)]);
                break;
            case '2':
                run.clockIndex = (run.clockIndex + 1) % static_cast<int>(lqSpeeds.size());
                rewrite(13, 6,
                        lqSpeeds[static_cast<std::size_t>(run.clockIndex)] + " MHz" + std::string(7, ' '));
                break;
            case '3':
                // This index also decides whether the next pass shows an FPU bar, so the change
                // reaches beyond the name.
                run.fpuIndex = (run.fpuIndex + 1) % static_cast<int>(lqFPUs.size());
                rewrite(13, 7, lqFPUs[static_cast<std::size_t>(run.fpuIndex)]);
                break;
            case '4':
                run.gpuIndex = (run.gpuIndex + 1) % static_cast<int>(lqGPUs.size());
                rewrite(13, 8, lqGPUs[static_cast<std::size_t>(run.gpuIndex)]);
                break;
            default:
                break;
            }
        } else if (key->kind == K::extended) {
            switch (key->extendedKey()) {
            case E::pageUp:
                run.atMHz = std::min(2999.0, run.atMHz + run.atMHz / 20);
                break;
            case E::home:
                run.atMHz = std::max(1.0, run.atMHz - run.atMHz / 20);
                break;
            case E::pageDown:
                // 20000 is the top of the high video scale. On the low scale a rate past its end
                // shows the arrow until the scale is switched.
                run.videoRate = std::min(20000.0, run.videoRate + run.videoRate / 20);
                break;
            case E::end:
                run.videoRate = std::max(1.0, run.videoRate - run.videoRate / 20);
                break;
            case E::right:
                run.fpuMHz = std::min(1999.0, run.fpuMHz + run.fpuMHz / 20);
                break;
            case E::left:
                run.fpuMHz = std::max(1.0, run.fpuMHz - run.fpuMHz / 20);
                break;
            case E::f3:
                // Doubling from 6 stops at 192. The labels, the bars and the frame colour all
                // depend on the scale, so the whole screen is drawn again.
                if (run.scale < 128) {
                    run.scale *= 2;
                    drawMainScreen();
                }
                break;
            case E::f4:
                // Halving from 6 ends at 0.046875, the first value that is not above the limit.
                // The scale therefore never reaches zero, which the bars divide by.
                if (run.scale > 0.0625) {
                    run.scale /= 2;
                    drawMainScreen();
                }
                break;
            case E::f5:
                // Acts only when the scale really changes, so pressing the key again does not
                // redraw the screen.
                if (run.videoHigh == 0) {
                    run.videoHigh = 1;
                    drawMainScreen();
                }
                break;
            case E::f6:
                if (run.videoHigh == 1) {
                    run.videoHigh = 0;
                    drawMainScreen();
                }
                break;
            case E::f9:
                // Only the video rate goes back to its starting value; the AT figure and the
                // chosen hardware stay.
                run.videoRate = 5000;
                drawMainScreen();
                break;
            default:
                break;
            }
        }
    }

    debugLog("cmdLandmark: end");
    // Every way out of the loop leads here, so the colours, the screen and the cursor are restored
    // in one place.
    screen.setTextattr(7);
    screen.clrscr();
    screen.cursoron();
}
