// SPDX-License-Identifier: GPL-2.0-or-later
#include "DOSKeyboard.hpp"

#include "Cp437.hpp"

#include <cmath>

// Queues translated key presses for readers that poll, block or wait with a timeout, and tracks
// held keys apart from that queue. Host events pass through translateEvent into inject, which
// appends under the lock and then wakes the waiters. One mutex guards the queue, the held set and
// the input signal counter, while the abort flag is an atomic pointer read inside the wait
// conditions. Whoever changes something a waiter tests must therefore notify the condition
// variable afterwards.
std::optional<DOSExtendedKey> dosExtendedKeyFromRaw(std::uint8_t raw) {
    switch (raw) {
    case 72:
    case 80:
    case 75:
    case 77:
    case 71:
    case 79:
    case 83:
    case 82:
    case 73:
    case 81:
        return static_cast<DOSExtendedKey>(raw);
    default:
        if (raw >= 59 && raw <= 68) return static_cast<DOSExtendedKey>(raw);
        return std::nullopt;
    }
}

DOSKeyboard::DOSKeyboard(Clock& clock) : clock_(clock) {}

// Needs no locking of its own: the Locked object owns the mutex for its whole life. Calling the
// keyboard's own locking methods meanwhile would block on that same mutex.
std::optional<DOSKey> DOSKeyboard::Locked::take() {
    if (kb_->keyBuffer_.empty()) return std::nullopt;
    DOSKey k = kb_->keyBuffer_.front();
    kb_->keyBuffer_.pop_front();
    return k;
}

void DOSKeyboard::setHeld(DOSExtendedKey key, bool held) {
    std::lock_guard g(lock_);
    if (held)
        heldExtended_.insert(static_cast<std::uint8_t>(key));
    else
        heldExtended_.erase(static_cast<std::uint8_t>(key));
}

bool DOSKeyboard::isHeld(DOSExtendedKey key) {
    std::lock_guard g(lock_);
    return heldExtended_.count(static_cast<std::uint8_t>(key)) != 0;
}

void DOSKeyboard::clearHeld() {
    std::lock_guard g(lock_);
    heldExtended_.clear();
}

void DOSKeyboard::enqueue(const HostKeyEvent& event) {
    if (auto key = translateEvent(event)) inject(*key);
}

void DOSKeyboard::inject(DOSKey key) {
    {
        std::lock_guard g(lock_);
        keyBuffer_.push_back(key);
    }
    // Notifies all, not one, because readers and waitForInput share the condition variable and a
    // single wake could reach a waiter that does not take the key.
    cv_.notify_all();
}

bool DOSKeyboard::keypressed() {
    std::lock_guard g(lock_);
    return !keyBuffer_.empty();
}

std::size_t DOSKeyboard::count() {
    std::lock_guard g(lock_);
    return keyBuffer_.size();
}

bool DOSKeyboard::aborted() const {
    // Two loads: the first fetches the pointer, which may be null when no flag is set, the second
    // the flag itself. The flag must outlive its use here.
    const std::atomic<bool>* f = abort_.load();
    return f && f->load();
}

DOSKey DOSKeyboard::readkey() {
    std::unique_lock lk(lock_);
    clock_.wait(lk, cv_, [this] { return !keyBuffer_.empty() || aborted(); });
    // An empty queue after the wait means the abort ended it. Keys already queued are still
    // delivered first.
    if (keyBuffer_.empty()) return DOSKey::escape();
    DOSKey k = keyBuffer_.front();
    keyBuffer_.pop_front();
    return k;
}

std::optional<DOSKey> DOSKeyboard::tryReadkey() {
    std::lock_guard g(lock_);
    if (keyBuffer_.empty()) return std::nullopt;
    DOSKey k = keyBuffer_.front();
    keyBuffer_.pop_front();
    return k;
}

std::optional<DOSKey> DOSKeyboard::readkey(double timeoutSeconds) {
    // NaN, infinity and negative values all become a plain poll; infinity does not mean waiting
    // forever.
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds < 0) timeoutSeconds = 0;
    // Capped so the deadline never overflows.
    timeoutSeconds = std::min(timeoutSeconds, 1e7);
    const auto deadline = clock_.now() + msToNanos(timeoutSeconds * 1000.0);
    std::unique_lock lk(lock_);
    clock_.waitUntil(lk, cv_, deadline, [this] { return !keyBuffer_.empty() || aborted(); });
    // Both a timeout and an abort end here without a key, unlike the unlimited readkey, which
    // answers escape.
    if (keyBuffer_.empty()) return std::nullopt;
    DOSKey k = keyBuffer_.front();
    keyBuffer_.pop_front();
    return k;
}

void DOSKeyboard::flush() {
    std::lock_guard g(lock_);
    keyBuffer_.clear();
}

void DOSKeyboard::setAbortFlag(const std::atomic<bool>* flag) {
    abort_.store(flag);
    wakeWaiters();
}

// The empty locked block is needed: the abort flag changes outside the lock, so a waiter may have
// just tested it and be about to sleep. Taking the lock first lets that waiter reach its sleep, so
// the notification is not lost.
void DOSKeyboard::wakeWaiters() {
    { std::lock_guard g(lock_); }
    cv_.notify_all();
}

std::uint64_t DOSKeyboard::inputSignals() {
    std::lock_guard g(lock_);
    return inputSignals_;
}

// Comparing with `seen` instead of waiting for a change catches a signal that came between the
// caller's inputSignals() and this call. Keys are left in the queue.
bool DOSKeyboard::waitForInput(Clock::Nanos deadline, std::uint64_t seen) {
    std::unique_lock lk(lock_);
    return clock_.waitUntil(lk, cv_, deadline,
                            [&] { return !keyBuffer_.empty() || inputSignals_ != seen || aborted(); });
}

void DOSKeyboard::signalInput() {
    {
        std::lock_guard g(lock_);
        ++inputSignals_;
    }
    cv_.notify_all();
}

namespace {

std::optional<DOSKey> fixedKey(HostKey key) {
    using E = DOSExtendedKey;
    switch (key) {
    case HostKey::enter:
    case HostKey::keypadEnter:
        return DOSKey::enter();
    case HostKey::tab:
        return DOSKey::tab();
    case HostKey::backspace:
        return DOSKey::backspace();
    case HostKey::escape:
        return DOSKey::escape();
    case HostKey::forwardDelete:
        return DOSKey::ext(E::delete_);
    case HostKey::insert:
        return DOSKey::ext(E::insert);
    case HostKey::home:
        return DOSKey::ext(E::home);
    case HostKey::end:
        return DOSKey::ext(E::end);
    case HostKey::pageUp:
        return DOSKey::ext(E::pageUp);
    case HostKey::pageDown:
        return DOSKey::ext(E::pageDown);
    case HostKey::up:
        return DOSKey::ext(E::up);
    case HostKey::down:
        return DOSKey::ext(E::down);
    case HostKey::left:
        return DOSKey::ext(E::left);
    case HostKey::right:
        return DOSKey::ext(E::right);
    case HostKey::f1:
    case HostKey::f2:
    case HostKey::f3:
    case HostKey::f4:
    case HostKey::f5:
    case HostKey::f6:
    case HostKey::f7:
    case HostKey::f8:
    case HostKey::f9:
    case HostKey::f10:
        // Relies on f1 to f10 being consecutive in HostKey: f3 is 2 past f1, giving 59 + 2 = 61.
        return DOSKey::ext(static_cast<E>(59 + (static_cast<int>(key) - static_cast<int>(HostKey::f1))));
    case HostKey::other:
        break;
    }
    return std::nullopt;
}

// First Unicode scalar of UTF-8 text, or none.
std::optional<char32_t> firstScalar(const std::string& s) {
    if (s.empty()) return std::nullopt;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    // The lead byte's top bits give the length; a continuation byte or other invalid lead gives 0
    // and is refused.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || static_cast<int>(s.size()) < len) return std::nullopt;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < len; ++i) {
        const unsigned char cc = static_cast<unsigned char>(s[i]);
        if ((cc >> 6) != 2) return std::nullopt;
        // Each continuation byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    return cp;
}

} // namespace

std::optional<DOSKey> DOSKeyboard::translateEvent(const HostKeyEvent& event) {
    // Keys with a fixed meaning win over their text, which would be dropped below if it were a
    // control code.
    if (auto k = fixedKey(event.key)) return k;
    // Only a lowercase "c" matches, so with Shift applied the text is "C" and falls through.
    if (event.control && event.textIgnoringModifiers == "c") return DOSKey::ctrlC();
    // A typed character shows as itself: its code page 437 code, or no key where the code page
    // has no such glyph.
    auto cp = firstScalar(event.text);
    if (cp && *cp >= 32)
        if (const auto code = Cp437::fromUnicode(*cp)) return DOSKey::ch(*code);
    return std::nullopt;
}
