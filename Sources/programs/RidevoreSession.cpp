// SPDX-License-Identifier: GPL-2.0-or-later
#include "RidevoreSession.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "Cp437.hpp"
#include "DebugLog.hpp"
#include "GuestContext.hpp"
#include "Ridevore.hpp"

namespace {

using Nanos = Clock::Nanos;

// Fractions are cut off, so 15.9 ms counts as 15.
long long wholeMs(Nanos d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Text at a position clamped to the screen, one cell at a time so that nothing wraps in
// 40-column mode; cells beyond the column count are skipped by putChar.
void writeAt(DOSScreen& screen, int col, int row, const std::string& text, std::uint8_t fg, std::uint8_t bg) {
    // The clamping is gotoxy's; reading the cursor back tells where the text really starts.
    screen.gotoxy(col, row);
    const int x = screen.cursorX();
    const int y = screen.cursorY();
    for (std::size_t i = 0; i < text.size(); ++i)
        screen.putChar(static_cast<std::uint8_t>(text[i]), x + static_cast<int>(i), y, fg, bg);
}

// The frame encloses columns 31 to 50 and rows 3 to 22, which is ten well cells of two columns
// each by twenty rows. It is drawn once per run, so later drawing has to stay inside it.
void ridevoreDrawChrome(DOSScreen& s) {
    s.textcolor(7);
    s.textbackground(0);
    writeAt(s, 34, 1, "V O R N T R I S", 14, 0);
    writeAt(s, 30, 2, Cp437::repeat(201) + Cp437::repeat(205, 20) + Cp437::repeat(187), 7, 0);
    for (int row = 3; row <= 22; ++row) {
        s.putChar(186, 30, row, 7, 0);
        s.putChar(186, 51, row, 7, 0);
    }
    writeAt(s, 30, 23, Cp437::repeat(200) + Cp437::repeat(205, 20) + Cp437::repeat(188), 7, 0);
    writeAt(s, 55, 3, "SCORE", 7, 0);
    writeAt(s, 55, 6, "LEVEL", 7, 0);
    writeAt(s, 55, 9, "LINES", 7, 0);
    writeAt(s, 55, 12, "NEXT", 7, 0);
    writeAt(s, 55, 13, Cp437::repeat(218) + Cp437::repeat(196, 10) + Cp437::repeat(191), 7, 0);
    for (int row = 14; row <= 17; ++row) {
        s.putChar(179, 55, row, 7, 0);
        s.putChar(179, 66, row, 7, 0);
    }
    writeAt(s, 55, 18, Cp437::repeat(192) + Cp437::repeat(196, 10) + Cp437::repeat(217), 7, 0);
    static const char* const help[] = {"LEFT/RIGHT Move", "DOWN       Soft drop", "UP         Rotate",
                                       "SPACE      Hard drop", "P pause  Q quit"};
    for (int i = 0; i < 5; ++i)
        writeAt(s, 55, 20 + i, help[i], 8, 0);
    s.textcolor(7);
}

void ridevoreDrawStats(DOSScreen& s, long long score, long long level, long long lines) {
    s.textcolor(15);
    s.textbackground(0);
    const long long values[] = {score, level, lines};
    for (int i = 0; i < 3; ++i) {
        char buf[32];
        // Left-aligned and padded to ten places, so a shorter number wipes the digits of a longer
        // one, as when a new game brings the score back to 0.
        std::snprintf(buf, sizeof buf, "%-10lld", values[i]);
        writeAt(s, 55, 4 + 3 * i, buf, 15, 0);
    }
    s.textcolor(7);
    s.textbackground(0);
}

void ridevoreDrawNext(DOSScreen& s, RidevoreType next) {
    // One lock covers both the blanking and the new shape.
    auto view = s.lock();
    auto put = [&](int col, int row, std::uint8_t ch, std::uint8_t fg) {
        // Direct cell access has no column check of its own, so columns beyond a 40-column screen
        // are dropped here.
        if (col > view->columns) return;
        view->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] =
            DOSCell{ch, fg, 0};
    };
    // Clears eight columns by four rows, the whole 4 by 4 box at double width, so nothing of the
    // previous shape remains.
    for (int row = 14; row <= 17; ++row)
        for (int col = 57; col <= 64; ++col)
            put(col, row, 32, 0);
    const std::uint8_t color = ridevoreColor(next);
    for (const auto& [dx, dy] : ridevoreShapes[static_cast<std::size_t>(static_cast<int>(next) - 1)][0]) {
        // A cell takes two columns to look square: offset 3, the largest, fills columns 63 and 64,
        // the last two cleared above.
        put(57 + 2 * dx, 14 + dy, 219, color);
        put(58 + 2 * dx, 14 + dy, 219, color);
    }
}

// One well cell (x, y) as its two screen cells.
void putWellCell(DOSScreen::Locked& view, int x, int y, int kind) {
    // Kind 0 is split off first because ridevoreColor has no entry for it.
    const DOSCell cell =
        kind == 0 ? DOSCell{32, 0, 0} : DOSCell{219, ridevoreColor(static_cast<RidevoreType>(kind)), 0};
    // Index 2 + y is screen row 3 + y, just under the frame's top edge; x = 9 fills columns 49 and
    // 50. The caller passes its locked view, so a full redraw takes the lock once.
    auto& row = view->cells[static_cast<std::size_t>(2 + y)];
    for (int col : {31 + 2 * x, 32 + 2 * x})
        if (col <= view->columns) row[static_cast<std::size_t>(col - 1)] = cell;
}

// Writes empty cells too, which erases the falling piece's old position and any overlay inside the
// well. The piece therefore has to be drawn after this.
void ridevoreDrawPlayfield(DOSScreen& s, const RidevoreWell& well) {
    auto view = s.lock();
    for (int y = 0; y < ridevoreHeight; ++y)
        for (int x = 0; x < ridevoreWidth; ++x)
            putWellCell(view, x, y, well[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
}

void ridevoreDrawPiece(DOSScreen& s, const RidevorePiece& piece) {
    auto view = s.lock();
    for (const auto& [x, y] : ridevorePieceCells(piece))
        if (x >= 0 && x < ridevoreWidth && y >= 0 && y < ridevoreHeight)
            putWellCell(view, x, y, static_cast<int>(piece.type));
}

void ridevoreDrawPauseOverlay(DOSScreen& s) {
    s.textcolor(15);
    s.textbackground(4);
    // The overlay lies wholly inside the well, so redrawing the playfield is enough to remove it.
    writeAt(s, 35, 12, "   PAUSED   ", 15, 4);
    s.textcolor(7);
    s.textbackground(0);
}

void ridevoreDrawGameOverOverlay(DOSScreen& s, long long score) {
    auto drawCentred = [&s](const std::string& text, int row) {
        const int columns = s.columns();
        // Text of twenty characters starts at column 31 and fills the well's width; the clamp
        // keeps the start on a narrower screen.
        const int col = std::clamp((20 - static_cast<int>(text.size())) / 2 + 31, 1, columns);
        writeAt(s, col, std::clamp(row + 1, 1, 25), text, 15, 4);
    };
    s.textcolor(15);
    s.textbackground(4);
    char scoreText[32];
    // Seven places keep the score line at twenty characters, in step with the other lines, for
    // scores up to 9,999,999.
    std::snprintf(scoreText, sizeof scoreText, "%-7lld", score);
    const std::string blank(20, ' ');
    drawCentred(blank, 9);
    drawCentred("     GAME OVER      ", 10);
    drawCentred(blank, 11);
    drawCentred(std::string(" Score: ") + scoreText + "     ", 12);
    drawCentred(blank, 13);
    drawCentred(" Y = Play again     ", 14);
    drawCentred(" Q = Quit           ", 15);
    drawCentred(blank, 16);
    s.textcolor(7);
    s.textbackground(0);
}

// The colours are set before the clear so that the blank screen takes them on.
void ridevoreCleanup(DOSScreen& s) {
    s.textcolor(7);
    s.textbackground(0);
    s.cursoron();
    s.clrscr();
}

// One call of the game: its rules, its four instants and the loop around them.
class RidevoreRun {
  public:
    RidevoreRun(GuestContext& context, bool computer)
        : ctx_(context), s_(context.screen()), game_(context.random()), computer_(computer) {
        // One reading serves all four instants, so neither a fall nor a computer action is overdue
        // on the first pass.
        const Nanos now = ctx_.clock().now();
        gameStart_ = lastAction_ = lastFall_ = lastInput_ = now;
    }

    // A pass handles input first and time second, so a hard drop locks within the same pass. The
    // playfield needs no drawing up front: drawn_ starts empty, which makes the first drawGame
    // paint it.
    void run() {
        ridevoreDrawChrome(s_);
        ridevoreDrawStats(s_, game_.score, game_.level, game_.lines);
        ridevoreDrawNext(s_, game_.next);
        for (;;) {
            if (ctx_.stopping()) return;
            if (computer_) {
                // The waiting key is noticed but not read; its presence alone ends the computer's
                // play.
                if (ctx_.keyboard().lock().keyBuffer().size() > 0) return;
                if (!game_.gameOver) computerStep();
            } else if (auto key = ctx_.keyboard().tryReadkey()) {
                lastInput_ = now();
                if (!onKey(*key)) return;
            }
            if (!advance()) return;
            ctx_.framePause(16);
            if (ctx_.delayInterrupted()) return;
        }
    }

  private:
    Nanos now() { return ctx_.clock().now(); }

    bool isQuit(const DOSKey& key) const {
        if (key.kind == DOSKey::Kind::escape) return true;
        // With Break off, Ctrl-C is no quit key and has no effect in any state of the game.
        if (key.kind == DOSKey::Kind::ctrlC) return ctx_.settings().breakEnabled;
        return key.isChar() && (key.value == 'Q' || key.value == 'q');
    }

    // False when the key ends the game.
    bool onKey(const DOSKey& key) {
        // Tested before the game's state, so quitting also works while paused and after game over.
        if (isQuit(key)) return false;
        const bool isP = key.isChar() && (key.value == 'P' || key.value == 'p');
        if (game_.gameOver) {
            const bool again = key.kind == DOSKey::Kind::enter ||
                               (key.isChar() && (key.value == 'Y' || key.value == 'y' || key.value == ' '));
            if (again) {
                game_.newGame();
                // The overlay may have stood for a long time; without a new instant the first
                // piece would drop a row at once.
                lastFall_ = now();
                ridevoreDrawPlayfield(s_, game_.well);
                ridevoreDrawStats(s_, game_.score, game_.level, game_.lines);
                ridevoreDrawNext(s_, game_.next);
                // The playfield was just drawn without its piece, so forgetting the last frame
                // makes drawGame put the piece in.
                drawn_.reset();
            }
            return true;
        }
        // While paused, keys other than P and the quit keys are swallowed, so the piece cannot be
        // moved unseen.
        if (game_.paused) {
            if (isP) {
                game_.paused = false;
                ridevoreDrawPlayfield(s_, game_.well);
                drawn_.reset();
            }
            return true;
        }
        if (key.isExtended(DOSExtendedKey::left))
            game_.moveLeft();
        else if (key.isExtended(DOSExtendedKey::right))
            game_.moveRight();
        else if (key.isExtended(DOSExtendedKey::down))
            game_.softDrop();
        else if (key.isExtended(DOSExtendedKey::up))
            game_.rotate();
        else if (key.isChar() && key.value == ' ')
            hardDrop();
        else if (isP) {
            game_.paused = true;
            ridevoreDrawPauseOverlay(s_);
            drawn_.reset();
        }
        return true;
    }

    void hardDrop() {
        game_.hardDrop();
        // The advance of this pass locks the piece at once.
        lastFall_ = Nanos{std::numeric_limits<Nanos::rep>::min() / 2};
    }

    void computerStep() {
        const double t = std::chrono::duration<double>(now() - gameStart_).count();
        const auto move = game_.computerStep(t, wholeMs(now() - lastAction_));
        if (move.hardDropped) lastFall_ = Nanos{std::numeric_limits<Nanos::rep>::min() / 2};
        // The instant moves only when something was done; otherwise the wait would restart each
        // pass and never reach the 280 or 120 ms that computerStep asks for.
        if (move.acted) lastAction_ = now();
    }

    void tone(double frequency, int ms) {
        if (ctx_.playable(SoundEffect::dosRidevore)) ctx_.sound().tone(frequency, ms);
    }

    // A pass that would draw what the last one drew writes nothing: the screen, and the view
    // that redraws whatever is written, stay idle between the piece's moves.
    void drawGame() {
        // Holds a full copy of the well, so a change anywhere in it shows in the comparison. An
        // empty drawn_ equals no frame and forces a redraw.
        const Drawn now{game_.well, game_.piece, game_.score, game_.level, game_.lines};
        if (drawn_ == now) return;
        ridevoreDrawPlayfield(s_, game_.well);
        ridevoreDrawPiece(s_, game_.piece);
        ridevoreDrawStats(s_, game_.score, game_.level, game_.lines);
        drawn_ = now;
    }

    // The game-over frame; false when the game ends here.
    bool gameOverFrame() {
        ridevoreDrawStats(s_, game_.score, game_.level, game_.lines);
        ridevoreDrawGameOverOverlay(s_, game_.score);
        drawn_.reset();
        if (computer_) {
            ctx_.mydelay(2000);
            return false;
        }
        if (ctx_.settings().autorunEnabled) {
            // The timeout is autoTypeStart in seconds but no less than five: 3 gives 5000 ms and
            // 10 gives 10000.
            const long long giveUpMs =
                1000LL * (ctx_.settings().autoTypeStart < 6 ? 5 : ctx_.settings().autoTypeStart);
            if (now() - lastInput_ > std::chrono::milliseconds(giveUpMs)) return false;
        }
        return true;
    }

    // False when the game ends in this step.
    bool advance() {
        const int interval = ridevoreFallInterval(game_.level);
        const long long elapsed = wholeMs(now() - lastFall_);
        if (game_.paused) {
            ridevoreDrawStats(s_, game_.score, game_.level, game_.lines);
            drawn_.reset();
            return true;
        }
        if (game_.gameOver) {
            ridevoreDrawPlayfield(s_, game_.well);
            drawn_.reset();
            return gameOverFrame();
        }
        // Between falls the frame still changes when a key or the computer has moved the piece, so
        // drawGame is called here too.
        if (elapsed < interval) {
            drawGame();
            return true;
        }
        // A pass falls one row at most, even when several intervals have gone by.
        if (game_.fall()) {
            lastFall_ = now();
            drawGame();
            return true;
        }
        // Locking waits for a due fall that fails, so a piece that has just come to rest can still
        // be slid or turned until then.
        const RidevoreLock lock = game_.lockPiece();
        if (lock.lines > 0) {
            // A level rise replaces the line tone instead of adding to it.
            if (lock.levelRose)
                tone(1600, 120);
            else
                tone(1200, 80);
        }
        // The preview changes only when a piece is spawned, so drawGame leaves it out of its
        // comparison.
        ridevoreDrawNext(s_, game_.next);
        if (lock.gameOver) {
            debugLog("cmdRidevore: game over, score " + std::to_string(game_.score));
            // The autorun timeout then counts from the end of the game, not from the player's last
            // key.
            lastInput_ = now();
            tone(200, 700);
        }
        // Read after the tones, so time spent on them is not taken from the new piece's first
        // interval.
        lastFall_ = now();
        ridevoreDrawPlayfield(s_, game_.well);
        drawn_.reset();
        // Returns before the piece is drawn, since the new piece overlaps filled cells at this
        // point.
        if (lock.gameOver) return gameOverFrame();
        ridevoreDrawPiece(s_, game_.piece);
        ridevoreDrawStats(s_, game_.score, game_.level, game_.lines);
        return true;
    }

    // What drawGame last put on the screen; none once anything else drew on it.
    struct Drawn {
        RidevoreWell well;
        RidevorePiece piece;
        long long score, level, lines;
        bool operator==(const Drawn&) const = default;
    };

    GuestContext& ctx_;
    DOSScreen& s_;
    RidevoreGame game_;
    std::optional<Drawn> drawn_;
    bool computer_;
    Nanos gameStart_{}, lastAction_{}, lastFall_{}, lastInput_{};
};

} // namespace

void RidevoreSession::run(bool computer) {
    DOSScreen& screen = ctx_.screen();
    screen.lock().clearScreen();
    screen.cursoroff();
    // Keys typed before the start would otherwise steer the first piece or, in computer play, end
    // the game on the first pass.
    ctx_.keyboard().flush();
    // An interruption left over from earlier would make the loop return after its first pass.
    ctx_.delayInterrupted() = false;
    debugLog(std::string("cmdRidevore: start, computer play ") + (computer ? "on" : "off"));
    RidevoreRun(ctx_, computer).run();
    // Every way out of the loop returns here, so the cursor and colours are restored in one place.
    ridevoreCleanup(screen);
}
