// SPDX-License-Identifier: GPL-2.0-or-later
#include <array>
#include <string_view>

#include "DebugLog.hpp"
#include "LinuxCommands.hpp"
#include "LinuxShell.hpp"

using namespace LinuxColour;

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kFrames = 500;
constexpr std::string_view kGlyphs =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ@#$%&*+-=<>?/|:;";

struct Cell {
    char ch = ' ';
    bool isHead = false;
    bool blank() const { return ch == ' '; }
    bool operator==(const Cell&) const = default;
};

struct ColState {
    int updates = 1; // the column moves every `updates` frames
    int counter = 0;
    int length = 8; // the longest trail it keeps
    int spaces = 0; // empty moves left before a new trail starts
};

class Matrix {
  public:
    explicit Matrix(GuestContext& ctx) : ctx_(ctx) {
        for (ColState& c : columns_) {
            c.updates = draw(1, 3);
            c.length = draw(8, 25);
            c.spaces = draw(0, 20);
        }
    }

    void frame() {
        for (int c = 0; c < kColumns; c += 2) {
            ColState& col = columns_[static_cast<std::size_t>(c)];
            if (++col.counter < col.updates) continue;
            col.counter = 0;
            moveTrails(c, col);
            startTrail(c, col);
            drawColumn(c);
        }
    }

  private:
    int draw(int lo, int hi) { return ctx_.random().uniformInt(lo, hi); }
    char glyph() { return kGlyphs[static_cast<std::size_t>(draw(0, static_cast<int>(kGlyphs.size()) - 1))]; }
    // The cells of one column, top row first.
    Cell* column(int c) { return grid_[static_cast<std::size_t>(c)].data(); }

    void moveTrails(int c, const ColState& col) {
        Cell* const cells = column(c);
        int r = 0;
        while (r < kRows) {
            if (cells[r].blank()) {
                ++r;
                continue;
            }
            const int top = r;
            for (; r < kRows && !cells[r].blank(); ++r) {
                cells[r].isHead = false;
                if (draw(0, 7) == 0) cells[r].ch = glyph();
            }
            // A trail whose head passed the bottom row falls off the screen, one cell a move.
            const bool falling = r == kRows;
            if (!falling) cells[r++] = Cell{glyph(), true};
            if (falling || r - top > col.length) cells[top] = Cell{};
        }
    }

    void startTrail(int c, ColState& col) {
        Cell& first = column(c)[0];
        if (!first.blank()) return;
        if (col.spaces < 1) {
            first = Cell{glyph(), true};
            col.length = draw(8, 25);
            col.spaces = draw(3, 20);
        } else {
            --col.spaces;
        }
    }

    // Only the cells that changed since the column was last drawn are written: the rest of
    // the screen already shows them (it starts cleared, as `shown_` does).
    void drawColumn(int c) {
        auto s = ctx_.screen().lock();
        const auto x = static_cast<std::size_t>(c);
        const Cell* cells = grid_[x].data();
        Cell* shown = shown_[x].data();
        for (std::size_t r = 0; r < kRows; ++r) {
            const Cell& cell = cells[r];
            if (cell == shown[r]) continue;
            shown[r] = cell;
            const std::uint8_t colour = cell.blank() ? s->_foreground : cell.isHead ? white : lightGreen;
            s->cells[r][x] = DOSCell{static_cast<std::uint8_t>(cell.ch), colour, s->_background};
        }
        // Where writing the column's last cell leaves the cursor.
        s->_cursorX = c + 2;
        s->_cursorY = kRows;
    }

    GuestContext& ctx_;
    // Column by column: a frame walks each column from the top.
    std::array<std::array<Cell, kRows>, kColumns> grid_{};
    std::array<std::array<Cell, kRows>, kColumns> shown_{};
    std::array<ColState, kColumns> columns_{};
};

} // namespace

void unixCmatrix(LinuxShell& shell) {
    GuestContext& ctx = shell.context();
    LinuxConsole& out = shell.console();
    debugLog("unixCmatrix: enter");
    out.showCursor(false);
    out.clearScreen();
    ctx.delayInterrupted() = false;
    ctx.keyboard().flush();

    Matrix matrix(ctx);
    for (int frame = 1; !ctx.stopping(); ++frame) {
        // The key stays queued for the prompt.
        if (ctx.keyboard().keypressed()) break;
        matrix.frame();
        ctx.framePause(50);
        if (ctx.delayInterrupted() || frame == kFrames) break;
    }
    out.foreground(grey);
    out.clearScreen();
    out.showCursor(true);
    debugLog("unixCmatrix: exit");
}
