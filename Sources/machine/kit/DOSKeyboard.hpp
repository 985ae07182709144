// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The simulated PC's key buffer: a FIFO of DOSKey with blocking, polling and timed reads, and
// the set of arrow keys held down. The count of waiting keys is the queue's length itself, so
// a flush can never leave a reader holding a count without a key.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Clock.hpp"

enum class DOSExtendedKey : std::uint8_t {
    up = 72,
    down = 80,
    left = 75,
    right = 77,
    home = 71,
    end = 79,
    delete_ = 83,
    insert = 82,
    pageUp = 73,
    pageDown = 81,
    f1 = 59,
    f2 = 60,
    f3 = 61,
    f4 = 62,
    f5 = 63,
    f6 = 64,
    f7 = 65,
    f8 = 66,
    f9 = 67,
    f10 = 68,
};

// The key with that scan code, or none.
std::optional<DOSExtendedKey> dosExtendedKeyFromRaw(std::uint8_t raw);

struct DOSKey {
    enum class Kind : std::uint8_t { character, extended, escape, enter, backspace, tab, ctrlC };
    Kind kind = Kind::escape;
    std::uint8_t value = 0; // the code page 437 code, or the scan code of an extended key

    static DOSKey ch(std::uint8_t code) { return {Kind::character, code}; }
    static DOSKey ext(DOSExtendedKey k) { return {Kind::extended, static_cast<std::uint8_t>(k)}; }
    static DOSKey escape() { return {Kind::escape, 0}; }
    static DOSKey enter() { return {Kind::enter, 0}; }
    static DOSKey backspace() { return {Kind::backspace, 0}; }
    static DOSKey tab() { return {Kind::tab, 0}; }
    static DOSKey ctrlC() { return {Kind::ctrlC, 0}; }

    bool isChar() const { return kind == Kind::character; }
    bool isExtended(DOSExtendedKey k) const {
        return kind == Kind::extended && value == static_cast<std::uint8_t>(k);
    }
    DOSExtendedKey extendedKey() const { return static_cast<DOSExtendedKey>(value); }
    bool operator==(const DOSKey&) const = default;
};

// A host key-down, filled by the window system's adapter.
enum class HostKey : std::uint8_t {
    other,
    enter,
    keypadEnter,
    tab,
    backspace,
    escape,
    forwardDelete,
    insert,
    home,
    end,
    pageUp,
    pageDown,
    up,
    down,
    left,
    right,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
};

struct HostKeyEvent {
    HostKey key = HostKey::other;
    bool control = false;
    std::string text;                  // UTF-8 characters the key produced with its modifiers
    std::string textIgnoringModifiers; // UTF-8 characters without Control (Shift still applied)
};

class DOSKeyboard {
  public:
    explicit DOSKeyboard(Clock& clock = Clock::system());
    DOSKeyboard(const DOSKeyboard&) = delete;
    DOSKeyboard& operator=(const DOSKeyboard&) = delete;

    // The queue and held set for several steps under one hold of the lock.
    class Locked {
      public:
        std::deque<DOSKey>& keyBuffer() { return kb_->keyBuffer_; }
        std::set<std::uint8_t>& heldExtended() { return kb_->heldExtended_; }
        std::optional<DOSKey> take();

      private:
        friend class DOSKeyboard;
        explicit Locked(DOSKeyboard& kb) : kb_(&kb), lock_(kb.lock_) {}
        DOSKeyboard* kb_;
        std::unique_lock<std::mutex> lock_;
    };
    Locked lock() { return Locked(*this); }

    void setHeld(DOSExtendedKey key, bool held);
    bool isHeld(DOSExtendedKey key);
    void clearHeld();

    void enqueue(const HostKeyEvent& event);
    void inject(DOSKey key);
    bool keypressed();
    std::size_t count();
    // Waits without limit. Once the abort flag is set and nothing is queued it answers escape,
    // as the stop's injected Escape would, so a stopping worker never sleeps forever.
    DOSKey readkey();
    std::optional<DOSKey> tryReadkey();
    std::optional<DOSKey> readkey(double timeoutSeconds);
    void flush();

    static std::optional<DOSKey> translateEvent(const HostKeyEvent& event);

    // The machine's stop flag; waits end early while it is set.
    void setAbortFlag(const std::atomic<bool>* flag);
    // Wakes every waiter so it looks at the abort flag again.
    void wakeWaiters();
    // A frame loop at rest: sleeps on the machine's clock until a key waits, another input device
    // has signalled (signalInput) since `seen` (an earlier inputSignals()), the abort flag is set,
    // or `deadline` passes. True when woken early.
    bool waitForInput(Clock::Nanos deadline, std::uint64_t seen);
    std::uint64_t inputSignals();
    // Another device (the mouse) queued an event: ends the current waitForInput.
    void signalInput();
    Clock& clock() { return clock_; }

  private:
    bool aborted() const;

    Clock& clock_;
    std::mutex lock_;
    std::condition_variable cv_;
    std::deque<DOSKey> keyBuffer_;
    std::set<std::uint8_t> heldExtended_;
    std::atomic<const std::atomic<bool>*> abort_{nullptr};
    std::uint64_t inputSignals_ = 0;
};
