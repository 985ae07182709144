// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "DebugLog.hpp"
#include "DefragSession.hpp"
#include "GuestContext.hpp"

namespace {

// 17 full rows of 76 cells. A bigger map would run into the boxes, which start right below the
// 17th row.
constexpr int kClusters = 1292;
constexpr int kMapColumns = 76;
// 684 is nine full rows of the map.
constexpr int kUsedEnd = 684; // clusters below this start out used

// A map cell holds one of these. Reading and writing last only for the length of one move, so
// between moves the map holds just the first three.
enum : std::uint8_t { kFree = 0, kUsed = 1, kUnmovable = 2, kReading = 3, kWriting = 4 };

struct Look {
    std::uint8_t character, fg, bg;
};

// A free cluster has no case of its own and takes the default look.
Look lookOf(std::uint8_t state) {
    switch (state) {
    case kUsed:
        return {254, 1, 14};
    case kUnmovable:
        return {'X', 15, 1};
    case kReading:
        return {'r', 15, 14};
    case kWriting:
        return {'W', 15, 14};
    default:
        return {254, 7, 9};
    }
}

// One cell, 0-based, skipped outside the shown grid.
void putCell(DOSScreen::Locked& s, int col, int row, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg) {
    // The caller already holds the lock, so a whole box can be drawn under one hold. On a screen
    // with fewer columns the cells to the right are dropped, not wrapped.
    if (row < 0 || row >= 25 || col < 0 || col >= s->columns) return;
    s->cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = DOSCell{ch, fg, bg};
}

void putText(DOSScreen::Locked& s, int col, int row, const std::string& text, std::uint8_t fg,
             std::uint8_t bg) {
    for (std::size_t i = 0; i < text.size(); ++i)
        putCell(s, col + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), fg, bg);
}

// Also cuts a text that is longer than the width, so what is appended after it keeps its column.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

void defragRenderCell(DOSScreen& screen, std::uint8_t state, int col, int row) {
    auto s = screen.lock();
    const Look look = lookOf(state);
    putCell(s, col, row, look.character, look.fg, look.bg);
}

// Turns an index into a cell with a margin of two columns and one row. Cluster 77 is 77 % 76 + 2 =
// column 3 and 77 / 76 + 1 = row 2, both counted from 0.
void renderCluster(DOSScreen& screen, const std::vector<std::uint8_t>& map, int i) {
    defragRenderCell(screen, map[static_cast<std::size_t>(i)], i % kMapColumns + 2, i / kMapColumns + 1);
}

// Draws the border with the title set into its top edge and blanks the inside, so the contents
// must be drawn after it.
void defragDrawFrame(DOSScreen& screen, const std::string& title, int col, int row, int width, int height) {
    auto s = screen.lock();
    const int titleLen = static_cast<int>(title.size());
    // An odd remainder goes to the right side: the 8-character status title in a width of 39 gets
    // 14 line cells on the left and 15 on the right.
    const int left = std::max(0, (width - titleLen - 2) / 2);
    const int right = std::max(0, width - 2 - titleLen - left);
    int x = col;
    putCell(s, x++, row, 218, 15, 1);
    for (int i = 0; i < left; ++i)
        putCell(s, x++, row, 196, 15, 1);
    putText(s, x, row, title, 14, 1);
    x += titleLen;
    for (int i = 0; i < right; ++i)
        putCell(s, x++, row, 196, 15, 1);
    putCell(s, col + width - 1, row, 191, 15, 1);
    for (int r = row + 1; r < row + height - 1; ++r) {
        putCell(s, col, r, 179, 15, 1);
        for (int c = col + 1; c < col + width - 1; ++c)
            putCell(s, c, r, ' ', 15, 1);
        putCell(s, col + width - 1, r, 179, 15, 1);
    }
    const int bottom = row + height - 1;
    putCell(s, col, bottom, 192, 15, 1);
    for (int c = col + 1; c < col + width - 1; ++c)
        putCell(s, c, bottom, 196, 15, 1);
    putCell(s, col + width - 1, bottom, 217, 15, 1);
}

void defragDrawTopBar(DOSScreen& screen) {
    // 64 cells and the 16 of the key hint fill the 80-column row exactly.
    std::string bar = padded(" Optimize", 64) + "Esc=Stop Defrag ";
    screen.fillRow(1, 15, 0, bar);
}

// Redraws the contents of the status box but not its frame. Each text line is blanked over its 35
// cells first, so a shorter number leaves no digits of a longer one behind.
void defragDrawStatusBox(DOSScreen& screen, int cluster, int percent, int elapsed) {
    auto s = screen.lock();
    // Line 1: cluster from the left, percentage flush right (it may cover the cluster text).
    putText(s, 3, 19, std::string(35, ' '), 15, 1);
    putText(s, 3, 19, "Cluster " + std::to_string(cluster), 15, 1);
    const std::string pct = std::to_string(percent) + "%";
    putText(s, 3 + 35 - static_cast<int>(pct.size()), 19, pct, 15, 1);
    // The bar is one cell narrower than the text lines. 50 percent gives 50 * 34 / 100 = 17 filled
    // cells; the clamp keeps the count within 0 to 34.
    const int filled = std::clamp(percent, 0, 100) * 34 / 100;
    for (int i = 0; i < 34; ++i) {
        if (i < filled)
            putCell(s, 3 + i, 20, 219, 15, 1);
        else
            putCell(s, 3 + i, 20, 176, 8, 1);
    }
    char buf[64];
    // 3725 seconds show as 1:02:05. The hours have no upper limit.
    std::snprintf(buf, sizeof buf, "Elapsed Time: %d:%02d:%02d", elapsed / 3600, elapsed / 60 % 60,
                  elapsed % 60);
    const std::string time = buf;
    putText(s, 3, 21, std::string(35, ' '), 15, 1);
    putText(s, 3 + std::max(0, (35 - static_cast<int>(time.size())) / 2), 21, time, 15, 1);
    putText(s, 3, 22, std::string(35, ' '), 15, 1);
    putText(s, 12, 22, "Full Optimization", 15, 1);
}

void defragDrawLegendBox(DOSScreen& screen, int /*totalClusters*/) {
    // The frame takes and releases the lock by itself, so it is drawn before the lock is taken
    // here for the entries.
    defragDrawFrame(screen, " Legend ", 41, 18, 38, 6);
    auto s = screen.lock();
    // The bad cluster has no state of its own: the map never holds one.
    auto putEntry = [&](int col, int row, Look look, const char* text) {
        putCell(s, col, row, look.character, look.fg, look.bg);
        putText(s, col + 1, row, text, 15, 1);
    };
    putEntry(43, 19, lookOf(kUsed), " - Used");
    putEntry(59, 19, lookOf(kFree), " - Unused");
    putEntry(43, 20, lookOf(kReading), " - Reading");
    putEntry(59, 20, lookOf(kWriting), " - Writing");
    putEntry(43, 21, Look{'B', 15, 12}, " - Bad");
    putEntry(59, 21, lookOf(kUnmovable), " - Unmovable");
    putText(s, 43, 22, "Drive C:    1 block = 1 cluster", 15, 1);
}

void defragDrawBottomBar(DOSScreen& screen, const std::string& phase) {
    // The phase is padded to 40 cells, then to 63, and the 17-character name at the end completes
    // the 80 columns.
    screen.fillRow(25, 12, 0, padded(padded(" " + phase, 40), 63) + "Microsoft Defrag ");
}

} // namespace

void DefragSession::run(bool autoMode) {
    debugLog(std::string("cmdDefrag: start autoMode=") + (autoMode ? "true" : "false"));
    DOSScreen& screen = ctx_.screen();
    DOSKeyboard& keyboard = ctx_.keyboard();
    // An interruption left over from before must not count against this run's delays, and a key
    // typed earlier must not cancel it at once.
    ctx_.delayInterrupted() = false;
    keyboard.flush();
    screen.cursoroff();

    std::vector<std::uint8_t> map(kClusters, kFree);
    std::fill(map.begin(), map.begin() + kUsedEnd, kUsed);
    {
        // Holds the clusters 1 to 683. Cluster 0 is left out because it becomes unmovable below.
        // Shuffling and taking the first 50 gives 50 different holes, which repeated random draws
        // would not guarantee.
        std::vector<int> low(kUsedEnd - 1);
        std::iota(low.begin(), low.end(), 1);
        std::shuffle(low.begin(), low.end(), ctx_.random().engine());
        for (int i = 0; i < 50; ++i)
            map[static_cast<std::size_t>(low[static_cast<std::size_t>(i)])] = kFree;
        // In the same way 50 different clusters from 684 to 1291 become used, so the holes below
        // and the strays above balance.
        std::vector<int> high(kClusters - kUsedEnd);
        std::iota(high.begin(), high.end(), kUsedEnd);
        std::shuffle(high.begin(), high.end(), ctx_.random().engine());
        for (int i = 0; i < 50; ++i)
            map[static_cast<std::size_t>(high[static_cast<std::size_t>(i)])] = kUsed;
    }
    map[0] = kUnmovable;
    // The draws may repeat or land on a hole, so there can be fewer than five new blocks and fewer
    // than 50 holes left to fill.
    for (int i = 0; i < 5; ++i)
        map[static_cast<std::size_t>(ctx_.random().uniformInt(1, 429))] = kUnmovable;

    for (int row = 1; row <= 25; ++row)
        screen.fillRow(row, 7, 1, "");
    defragDrawTopBar(screen);
    for (int i = 0; i < kClusters; ++i)
        renderCluster(screen, map, i);
    defragDrawFrame(screen, " Status ", 1, 18, 39, 6);
    defragDrawStatusBox(screen, 0, 0, 0);
    defragDrawLegendBox(screen, kClusters);
    defragDrawBottomBar(screen, "Reading...");

    // The early returns skip the end of run, so this restores the colours, the screen and the
    // cursor itself. The last flush keeps keys typed during the message from reaching the prompt.
    auto defragAbort = [&] {
        debugLog("cmdDefrag: cancelled by a key");
        screen.fillRow(25, 15, 4, std::string(27, ' ') + "Defragmentation cancelled.");
        ctx_.mydelay(1500);
        screen.setTextattr(7);
        screen.clrscr();
        keyboard.flush();
        screen.cursoron();
        screen.setTextattr(7);
    };

    ctx_.mydelay(700);
    if (keyboard.tryReadkey()) return defragAbort();

    // Taken after the opening pause, so the elapsed time covers the moves only.
    const auto start = ctx_.clock().now();
    auto elapsed = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(ctx_.clock().now() - start).count());
    };
    int moves = 0;
    // -1 differs from every real percentage, so the first move always updates the box. Until then
    // the box is given 0 instead.
    int shown = -1;
    // Each pass moves the last used cluster into the first free one. It ends on a stop request,
    // when nothing is free, or when no used cluster lies behind the first gap. A move swaps one
    // free and one used cluster, so their totals stay the same and the loop must come to an end.
    while (!ctx_.stopping()) {
        if (keyboard.tryReadkey()) return defragAbort();
        const auto gap = std::find(map.begin(), map.end(), kFree);
        if (gap == map.end()) break;
        const int g = static_cast<int>(gap - map.begin());
        int p = -1;
        // Searches backwards and only down to the gap. Unmovable clusters do not match, so they
        // stay in place and the others are packed around them.
        for (int i = kClusters - 1; i > g; --i)
            if (map[static_cast<std::size_t>(i)] == kUsed) {
                p = i;
                break;
            }
        if (p < 0) break;

        map[static_cast<std::size_t>(p)] = kReading;
        renderCluster(screen, map, p);
        defragDrawBottomBar(screen, "Reading...");
        defragDrawStatusBox(screen, p, std::max(shown, 0), elapsed());
        ctx_.mydelay(200);
        if (keyboard.tryReadkey()) return defragAbort();

        // The source is freed in the same step in which the target shows as being written. A key
        // after this leaves the move half done, which costs nothing as the map is local to this
        // run.
        map[static_cast<std::size_t>(g)] = kWriting;
        map[static_cast<std::size_t>(p)] = kFree;
        renderCluster(screen, map, g);
        renderCluster(screen, map, p);
        defragDrawBottomBar(screen, "Writing...");
        defragDrawStatusBox(screen, g, std::max(shown, 0), elapsed());
        ctx_.mydelay(200);
        if (keyboard.tryReadkey()) return defragAbort();

        map[static_cast<std::size_t>(g)] = kUsed;
        renderCluster(screen, map, g);
        ++moves;
        // Reckons with 50 moves, one for each hole made above, so a move counts 2 percent and 25
        // moves show 50.
        const int percent = moves * 100 < 5000 ? moves * 100 / 50 : 100;
        if (percent != shown) {
            shown = percent;
            defragDrawStatusBox(screen, g, shown, elapsed());
        }
    }

    debugLog("cmdDefrag: complete after " + std::to_string(moves) + " moves");
    // Fewer than 50 moves can be enough when an unmovable block took a hole, so the full bar is
    // set here and not left to the count.
    defragDrawStatusBox(screen, 0, 100, elapsed());
    defragDrawBottomBar(screen, "Complete.");
    if (autoMode) {
        ctx_.mydelay(2500);
    } else {
        screen.fillRow(25, 0, 7, std::string(24, ' ') + " Press any key to return to DOS ");
        // Keys pressed after the last check in the loop would otherwise dismiss the final screen
        // before it is seen.
        keyboard.flush();
        // A stopping machine must not leave the worker waiting here.
        if (!ctx_.stopping()) ctx_.readkeyOrIdle();
    }
    screen.setTextattr(7);
    screen.clrscr();
    screen.cursoron();
}
