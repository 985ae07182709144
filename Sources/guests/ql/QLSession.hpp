// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One boot of the Sinclair QL: the canvas with its three windows, power-on and the F1/F2
// screen, the SuperBASIC line editor over the interpreter, the QL's own ghost, the cartridge,
// and the ways out (BOOT, CALL, EXIT). It knows the machine only through GuestContext.
//
// The Psion programs and the cartridge (QLCartridge.hpp) drive the QL through the public
// members below: they draw on `canvas`, set `dirty` and `cursorOverlay`, read keys with
// `readKey`, wait with `pause` or `waitNominal`, and call `startSuperBasic` when they end.
// Everything throws QLSignal; only `run` catches QLSignal::exit.
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "GuestContext.hpp"
#include "GuestEntry.hpp"
#include "IndexedCanvas.hpp"
#include "QLCanvas.hpp"
#include "QLCartridge.hpp"
#include "QLGhost.hpp"
#include "QLSignal.hpp"
#include "QLWindow.hpp"
#include "basic/QLBasic.hpp"

// The block cursor blinked over presented frames (the canvas itself is never changed by it).
struct QLCursorOverlay {
    int x = 0, y = 0, w = 0, h = 0;
    int colour = 0;
    bool operator==(const QLCursorOverlay&) const = default;
};

// The idle script a key reader offers: the ghost plays it when autorun is on and nobody typed
// for long enough. Empty when the place offers none.
using QLIdleScript = std::function<QLGhostScript()>;

// What the QL remembers between its runs, for the life of the application.
struct QLMemory {
    // The ghost alternates between its two office programs; drawn at random on first use.
    std::optional<bool> nextIsEasel;
};

class QLSession final : private QLBasicPort {
  public:
    // One poll step of every wait, in real milliseconds.
    static constexpr double kPollMs = 15;

    // Without a memory the session remembers nothing past itself.
    QLSession(GuestContext& context, bool ghostStart, QLMemory* memory = nullptr);
    ~QLSession() override;
    QLSession(const QLSession&) = delete;
    QLSession& operator=(const QLSession&) = delete;

    // The whole life of the QL, from power-on to its exit code.
    QLExit run();

    GuestContext& context() { return ctx_; }

    // The picture and the windows #0, #1, #2.
    QLCanvas canvas;
    QLWindow w0, w1, w2;
    // The canvas changed since the last frame was handed over.
    bool dirty = true;
    std::optional<QLCursorOverlay> cursorOverlay;
    // The last non-empty line entered, recalled by Up.
    std::string lastLine;
    // Keys typed while a program ran, at most 128; readKey hands them out first.
    std::deque<DOSKey> typeAhead;

    // The ghost: on while it types; the rest of its script and of the current typing step.
    bool ghost = false;
    std::deque<QLGhostAction> ghostQueue;
    std::string ghostChars;
    // When the user last gave a key (or the ghost's script ran out).
    Clock::Nanos lastKeyTime{};

    // The SuperBASIC interpreter (program and variables) and the cartridge.
    QLBasic& basic() { return basic_; }
    QLCartridge& cartridge() { return *cartridge_; }

    // The start sequence.
    void powerOn();
    void waitForF1F2();
    void startSuperBasic();

    // The next key: ghost keys first, then typeAhead, then the keyboard; starts the ghost with
    // onIdle's script after the idle time. Throws exit(stopped) when the machine stops.
    DOSKey readKey(const QLIdleScript& onIdle = {});
    // Waits `nominalMs` under the QL delay rule, presenting every 15 ms; a takeover from the
    // ghost ends the wait.
    void pause(int nominalMs) override;
    // The same wait; with `throughTakeover` a takeover does not end it.
    void waitNominal(int nominalMs, bool throughTakeover);
    // nominalMs times max((10 - warp) / 9, 0.25).
    double scaledMs(double nominalMs);
    // Hands the canvas (with the blinking cursor) to the screen when something changed.
    void present() override;
    // Prints a text and a new line in #0.
    void report(std::string_view text);

    // The line editor and the line entry.
    std::string editLine();
    void enterLine(std::string_view line);
    // The ghost hands the QL to the user; the waiting key is swallowed (Escape leaves the QL).
    void takeover() override;
    // What a program other than the line editor drops of the ghost's unfinished input when the
    // user takes over; the place that reads keys sets it for as long as it runs (none: nothing).
    void setTakeoverEraser(std::function<void()> erase) { takeoverEraser_ = std::move(erase); }
    std::optional<DOSKey> nextGhostKey();
    // The ghost's demonstration, alternating between Easel and Abacus over the process' life.
    QLGhostScript ghostDemo();

    // The ways out: CALL and BOOT never return; EXIT returns when the password is refused.
    [[noreturn]] void crash() override;
    [[noreturn]] void bootDOS() override;
    void exitPelmora() override;

    // Whether a real key waits in the PC keyboard queue.
    bool realKeyWaiting();

  private:
    // QLBasicPort.
    QLWindow& window(int channel) override;
    void markDirty() override { dirty = true; }
    bool beepPlayable() override;
    void tone(double frequency, int durationMs) override;
    void silence() override;
    Clock::Nanos now() override;
    void sleepMs(double ms) override;
    double delayScale() override;
    std::time_t wallTime() override;
    RandomSource& random() override;
    bool stopping() override;
    bool ghostOn() override { return ghost; }
    bool keyWaiting() override { return realKeyWaiting(); }
    // A key of the DOS keyboard with its character as the QL's Latin-1 code.
    static DOSKey latin1Key(DOSKey key);
    std::optional<DOSKey> takeKey() override;
    std::deque<DOSKey>& typeAheadKeys() override { return typeAhead; }
    void cartDir(int drive) override;
    void cartLoad(int drive, const std::string& name, bool run) override;
    void cartSave(int drive, const std::string& name) override;
    void cartExec(int drive, const std::string& name) override;

    void startGhost(QLGhostScript script);
    bool cursorPhase();
    // One wait of a ghost's pause, from the pause's start: until the first 15 ms step that
    // shows something new or ends the pause, or the step in which a key comes.
    void restOnPollSteps(Clock::Nanos start, Clock::Nanos deadline);
    // The next moment the cursor's blink phase changes (or a second from now without a cursor).
    Clock::Nanos nextCursorPhase();

    GuestContext& ctx_;
    QLMemory ownMemory_;
    QLMemory& memory_;
    QLBasic basic_;
    QLCartridgePtr cartridge_;
    IndexedCanvas frame_;
    bool lastBlinkOn_ = false;
    // The line editor's buffer while it reads a key, and how much of it the user typed; the
    // rest is the ghost's, which a takeover erases so the user's typing does not join it.
    std::string* editBuffer_ = nullptr;
    std::size_t editOwn_ = 0;
    void placeEditCursor();
    void eraseGhostTyping();
    std::function<void()> takeoverEraser_;
};

// Switches the screen and sound to the QL, runs one session, and restores them.
QLExit qlRunSession(GuestContext& context, bool ghost, QLMemory* memory = nullptr);

// The entry table's row: "DEMO", "AUTO" or "AUTORUN" runs the ghost's demonstration.
GuestEntry qlEntry();
