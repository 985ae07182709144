// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The simulated display: 25 rows of 80 cells with a cursor and colours, and a pixel mode
// holding one frame of palette indices. One lock guards everything; the view copies it on the
// main thread while the worker writes.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DOSCell {
    std::uint8_t character = 32;
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool operator==(const DOSCell&) const = default;
};

using DOSPalette = std::vector<std::array<std::uint8_t, 3>>;
using DOSCellGrid = std::array<std::array<DOSCell, 80>, 25>;

struct DOSPixelFrame {
    std::shared_ptr<const std::vector<std::uint8_t>> pixels; // shared until the next write
    int width = 0;
    int height = 0;
    std::uint64_t generation = 0;
    std::optional<DOSPalette> palette;
    std::optional<double> aspect;
};

// A box of pixels: columns x to x + width - 1, rows y to y + height - 1.
struct DOSPixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    // The smallest box holding both (an empty one adds nothing).
    DOSPixelBox united(const DOSPixelBox& other) const;
    // The part inside `other`; empty when they do not meet.
    DOSPixelBox intersected(const DOSPixelBox& other) const;
    bool operator==(const DOSPixelBox&) const = default;
};

// The smallest box holding every pixel inside `within` that differs between two frames of
// `width` pixels a row; none when they are alike there.
std::optional<DOSPixelBox> dosChangedBox(const std::uint8_t* before, const std::uint8_t* after, int width,
                                         const DOSPixelBox& within);
// The same as a few boxes (at most `most`): changes far apart, such as the edges of a dragged
// outline and a pointer, each get their own box, so that only they are drawn again. Empty when
// the frames are alike there.
std::vector<DOSPixelBox> dosChangedBoxes(const std::uint8_t* before, const std::uint8_t* after, int width,
                                         const DOSPixelBox& within, std::size_t most = 8);
// Merges `boxes` until at most `most` are left: boxes that (nearly) overlap first, then the pairs
// whose joined box adds the least.
void dosMergeBoxes(std::vector<DOSPixelBox>& boxes, std::size_t most);

enum class DOSTextMode { co40, co80 };

struct DOSTextSnapshot {
    DOSCellGrid cells;
    int cursorX = 1;
    int cursorY = 1;
    bool cursorVisible = true;
    int columns = 80;
    bool operator==(const DOSTextSnapshot&) const = default;
};

class DOSScreen {
  public:
    // Every field of the screen. Reached only through Locked, which holds the lock.
    struct State {
        DOSCellGrid cells;
        int columns = 80;
        std::shared_ptr<std::vector<std::uint8_t>> pixelStore = std::make_shared<std::vector<std::uint8_t>>();
        // The store came from a guest, who may use it again once let go: it is never written.
        bool pixelsLent = false;
        int _pw = 320, _ph = 200;
        std::uint64_t _pixelGeneration = 0;
        std::optional<DOSPalette> _palette;
        std::optional<double> _aspect;
        bool _pixelModeActive = false;
        int _cursorX = 1, _cursorY = 1;
        bool _cursorVisible = true;
        std::uint8_t _foreground = 7;
        std::uint8_t _background = 0;
        bool _insertMode = true;
        // The last few frames handed over with the box they changed, by generation: the view
        // then compares only there. A generation raised any other way has no step here.
        struct PixelStep {
            std::uint64_t generation = 0;
            DOSPixelBox changed;
        };
        std::array<PixelStep, 8> _pixelSteps{};

        // The pixel frame for writing; detaches it from snapshots the view still holds.
        std::vector<std::uint8_t>& pixels();
        const std::vector<std::uint8_t>& pixelsView() const { return *pixelStore; }
    };

    // The screen held locked for several steps (guests drawing a frame, saving a screen).
    // Bells rung through it sound after the lock is released.
    class Locked {
      public:
        State* operator->() { return &screen_->state_; }
        State& state() { return screen_->state_; }
        void clearScreen() { screen_->_clearScreen(); }
        void writeChar(std::uint8_t byte) { bells_ += screen_->_writeCharInternal(byte); }
        void scrollUp() { screen_->_scrollUp(); }
        void bumpGeneration() { ++screen_->state_._pixelGeneration; }
        ~Locked();
        Locked(Locked&&) = delete;

      private:
        friend class DOSScreen;
        explicit Locked(DOSScreen& s) : screen_(&s), lock_(s.lock_) {}
        DOSScreen* screen_;
        std::unique_lock<std::mutex> lock_;
        int bells_ = 0;
    };

    DOSScreen() = default;
    DOSScreen(const DOSScreen&) = delete;
    DOSScreen& operator=(const DOSScreen&) = delete;

    Locked lock() { return Locked(*this); }

    // The host's beep for a bell character; called after the lock is released.
    void setBellHandler(std::function<void()> handler);
    // Called on the writing thread, after the lock is released, at the first change of the
    // screen since the last takeChanges: a watcher wakes once per look, never per write.
    void setChangeHandler(std::function<void()> handler);
    // Whether the screen changed since the last call; arms the change handler again.
    bool takeChanges();
    // Whether the screen changed since the last call; the changes until the next call are only
    // noted, the handler not called: a watcher that will look soon anyway is not woken.
    bool holdChanges();

    bool pixelModeActive();
    int cursorX();
    int cursorY();
    bool cursorVisible();
    int columns();

    DOSCell getCell(int col, int row);
    DOSTextSnapshot snapshot();
    void textmode(DOSTextMode mode);
    void gotoxy(int x, int y);
    int wherex();
    int wherey();
    void textcolor(std::uint8_t color);
    void textbackground(std::uint8_t color);
    std::uint8_t textattr();
    void setTextattr(std::uint8_t value);
    void cursoron();
    void cursoroff();
    bool insertMode();
    void setInsertMode(bool on);
    void clrscr();
    void clreol();
    void writeChar(std::uint8_t byte);
    void write(std::string_view text);
    void writeln(std::string_view text = {});
    void fillRow(int row, std::uint8_t fg, std::uint8_t bg, std::string_view content);
    void putChar(std::uint8_t byte, int col, int row, std::uint8_t fg, std::uint8_t bg);
    void backspace();
    void scrollUp();

    void enterPixelMode(std::uint8_t clearTo, int width, int height, std::optional<DOSPalette> palette = {},
                        std::optional<double> aspect = {});
    void leavePixelMode();
    void clearPixels(std::uint8_t color);
    void setPixel(int x, int y, std::uint8_t color);
    std::uint8_t getPixel(int x, int y);
    void fillRect(int x, int y, int w, int h, std::uint8_t color);
    void drawSprite(const std::vector<std::uint8_t>& sprite, int x, int y, int w, int h,
                    std::optional<std::uint8_t> transparent = {});
    void presentPixels(std::vector<std::uint8_t> pixels, int width, int height);
    // The same for a frame of the size shown that differs from the one shown only inside
    // `changed`; the screen shares the pixels and never writes into them.
    void presentPixels(std::shared_ptr<const std::vector<std::uint8_t>> pixels, int width, int height,
                       const DOSPixelBox& changed);
    // Where the frame of generation `to` differs from that of generation `from`, when every
    // frame between came with its box (an empty box: nowhere); none when not known.
    std::optional<DOSPixelBox> pixelChanges(std::uint64_t from, std::uint64_t to);
    std::optional<DOSPixelFrame> snapshotPixelFrame();
    std::uint64_t pixelGeneration();

  private:
    // With the lock held.
    void _clearScreen();
    int _writeCharInternal(std::uint8_t byte); // returns 1 for a bell
    void _scrollUp();
    void ringBells(int count);
    void noteChange();

    // The lock of one change: the change handler runs once it is released.
    class Change {
      public:
        explicit Change(DOSScreen& s) : screen_(s), lock_(s.lock_) {}
        ~Change();
        Change(const Change&) = delete;

      private:
        DOSScreen& screen_;
        std::unique_lock<std::mutex> lock_;
    };

    std::mutex lock_;
    State state_;
    std::mutex bellLock_;
    std::function<void()> bell_;
    std::function<void()> change_; // under bellLock_
    // What the watcher knows: armed (the next change calls the handler), changed (it was called),
    // held (a change is only noted), held and changed.
    enum Watch : int { kArmed, kChanged, kHeld, kHeldChanged };
    std::atomic<int> watch_{kArmed};
};
