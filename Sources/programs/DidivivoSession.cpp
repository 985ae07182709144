// SPDX-License-Identifier: GPL-2.0-or-later
#include "DidivivoSession.hpp"

#include <array>
#include <chrono>

#include "DebugLog.hpp"
#include "GuestContext.hpp"

namespace {

constexpr int kSegments = 5;
constexpr int kLastColumn = 79; // the snake keeps off column 80 and row 25
constexpr int kLastRow = 24;
// 50 ms a step makes at most 20 steps a second.
constexpr double kStepMs = 50;
constexpr auto kAutorunLimit = std::chrono::seconds(60);

constexpr std::uint8_t kHead = 'O';
constexpr std::uint8_t kBody = 'o';
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kLightGrey = 7;

// One cell, under the lock for that cell alone; the cursor stays where it is.
void putCell(DOSScreen& screen, int col, int row, DOSCell cell) {
    // Columns and rows count from 1 here. The snake's range is fixed at 79 columns, so on a
    // narrower screen it crawls on unseen past the edge until it turns back.
    auto s = screen.lock();
    if (row < 1 || row > 25 || col < 1 || col > s->columns) return;
    s->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] = cell;
}

// One bit of a fresh draw serves as a coin toss; each call advances the shared generator.
bool bit17(RandomSource& random) {
    return (random.engine()() >> 17) & 1u;
}

} // namespace

void DidivivoSession::run() {
    debugLog("cmdDidivivo: snake starts");
    DOSScreen& screen = ctx_.screen();
    DOSKeyboard& keyboard = ctx_.keyboard();
    DOSCellGrid saved;
    int savedColumns = 80;
    std::uint8_t savedForeground = 7;
    std::uint8_t savedBackground = 0;
    {
        // The copy and the changes share one hold of the lock, so nothing can be drawn between
        // them and be missing from the copy.
        auto s = screen.lock();
        saved = s->cells;
        savedColumns = s->columns;
        savedForeground = s->_foreground;
        savedBackground = s->_background;
        s->_cursorVisible = false;
        s->_foreground = kLightGrey;
        s->_background = 0;
    }

    // Bring the show to the front; nobody waits for it.
    ctx_.requestActivation();

    // Index 0 is the tail and the last index the head. All segments start on the top left cell and
    // spread out as the head moves on.
    std::array<int, kSegments> cols;
    std::array<int, kSegments> rows;
    cols.fill(1);
    rows.fill(1);
    int dx = 1;
    int dy = 1;
    const auto start = ctx_.clock().now();
    const DOSCell blank{32, kLightGrey, 0};
    const DOSCell body{kBody, kLightGrey, 0};
    const DOSCell head{kHead, kWhite, 0};

    // A key already waiting ends the show before its first step. The keys stay in the buffer until
    // the flush at the end.
    bool ended = keyboard.keypressed();
    while (!ended && !ctx_.delayInterrupted() && !ctx_.stopping()) {
        // The wall clock sets the pace, not the warp factor.
        ctx_.sleepMs(kStepMs);
        // Checked again because the sleep may have lasted through a key or a stop, and no further
        // step should be drawn then.
        if (keyboard.keypressed() || ctx_.delayInterrupted() || ctx_.stopping()) break;
        if (ctx_.settings().autorunEnabled && ctx_.clock().now() - start > kAutorunLimit) break;

        // The tail is blanked before the old head is drawn as body. At the start both are the same
        // cell, and the other order would wipe the body just drawn.
        putCell(screen, cols[0], rows[0], blank);
        putCell(screen, cols[kSegments - 1], rows[kSegments - 1], body);
        // Every segment takes the place of the one ahead of it, from the tail up, so no position
        // is overwritten before it has been copied.
        for (int i = 0; i < kSegments - 1; ++i) {
            cols[static_cast<std::size_t>(i)] = cols[static_cast<std::size_t>(i + 1)];
            rows[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i + 1)];
        }

        const int headCol = cols[kSegments - 1];
        const int headRow = rows[kSegments - 1];
        int nextCol = headCol + dx;
        int nextRow = headRow + dy;
        bool bounced = false;
        // At column 79 going right, the next column would be 80, so dx becomes -1 and the head
        // goes to 78. In a corner both directions turn in the same step.
        if (nextCol < 1 || nextCol > kLastColumn) {
            dx = -dx;
            nextCol = headCol + dx;
            bounced = true;
        }
        if (nextRow < 1 || nextRow > kLastRow) {
            dy = -dy;
            nextRow = headRow + dy;
            bounced = true;
        }
        // After a bounce: diagonal half the time, else vertical or horizontal only.
        if (bounced && !bit17(ctx_.random())) {
            // Only this one step is straight. dx and dy keep their new signs, so the next step is
            // diagonal again.
            if (bit17(ctx_.random()))
                nextCol = headCol;
            else
                nextRow = headRow;
        }
        cols[kSegments - 1] = nextCol;
        rows[kSegments - 1] = nextRow;
        putCell(screen, nextCol, nextRow, head);

        ended = keyboard.keypressed();
    }

    // Uses the width saved at the start, and putCell skips any column that is no longer shown.
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= savedColumns; ++col) {
            DOSCell cell = saved[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
            cell.foreground &= 15;
            cell.background &= 15;
            putCell(screen, col, row, cell);
        }
    }
    {
        auto s = screen.lock();
        // The masks hold the current foreground to 0 to 15 and the current background to 0 to 7.
        // The cursor needs no restoring of its position because putCell never moves it.
        s->_foreground = savedForeground & 15;
        s->_background = savedBackground & 7;
        s->_cursorVisible = true;
    }
    keyboard.flush(); // the key that ended the saver is not typed at the prompt
    debugLog("cmdDidivivo: snake ends");
}
