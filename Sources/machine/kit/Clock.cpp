// SPDX-License-Identifier: GPL-2.0-or-later
#include "Clock.hpp"

#include <algorithm>
#include <thread>

// Runs waits on a caller's mutex and condition variable in real or virtual time. The virtual clock
// jumps to a deadline within the horizon instead of sleeping; when a wait is stuck it runs the
// blocked handler and tests the condition again. Its own state sits behind stateLock_, which is
// released before the handler runs, so the handler may call the clock's methods.
void Clock::sleepFor(Nanos d) {
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    // The condition never holds and nobody else knows this cv, so only the deadline ends the
    // sleep.
    waitUntil(lock, cv, now() + d, [] { return false; });
}

Clock& Clock::system() {
    static SteadyClock clock;
    return clock;
}

Clock::Nanos SteadyClock::now() {
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

std::time_t SteadyClock::wallTime() {
    return std::time(nullptr);
}

bool SteadyClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Nanos deadline,
                            const std::function<bool()>& done) {
    // The deadline counts from the same epoch as now(), so it converts straight back to a time
    // point.
    const auto until = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline));
    return cv.wait_until(lock, until, done);
}

void SteadyClock::wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                       const std::function<bool()>& done) {
    cv.wait(lock, done);
}

VirtualClock::VirtualClock(std::time_t wallStart) : wallStart_(wallStart) {}

Clock::Nanos VirtualClock::now() {
    std::lock_guard g(stateLock_);
    return now_;
}

std::time_t VirtualClock::wallTime() {
    std::lock_guard g(stateLock_);
    // Part seconds are cut off: 1.9 s of virtual time adds 1.
    return wallStart_ +
           static_cast<std::time_t>(std::chrono::duration_cast<std::chrono::seconds>(now_).count());
}

void VirtualClock::advance(Nanos d) {
    std::lock_guard g(stateLock_);
    now_ += d;
}

void VirtualClock::advanceWithinHorizon(Nanos d) {
    std::lock_guard g(stateLock_);
    // At 8 with horizon 10, a step of 5 stops at 10. Comparing with the distance left, not with
    // now_ + d, avoids overflow while the horizon is at its maximum.
    if (now_ < horizon_) now_ += std::min(d, horizon_ - now_);
}

void VirtualClock::setHorizon(Nanos h) {
    std::lock_guard g(stateLock_);
    horizon_ = h;
}

Clock::Nanos VirtualClock::horizon() {
    std::lock_guard g(stateLock_);
    return horizon_;
}

void VirtualClock::setBlockedHandler(std::function<void()> handler) {
    std::lock_guard g(stateLock_);
    blocked_ = std::move(handler);
}

std::uint64_t VirtualClock::waits() {
    std::lock_guard g(stateLock_);
    return waits_;
}

bool VirtualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Nanos deadline,
                             const std::function<bool()>& done) {
    {
        std::lock_guard g(stateLock_);
        // Counted once per call, however often the loop below goes round.
        ++waits_;
    }
    for (;;) {
        // Tested before the deadline, so a condition that already holds wins even when the time is
        // up.
        if (done()) return true;
        std::function<void()> handler;
        {
            std::lock_guard g(stateLock_);
            if (deadline <= now_) return false;
            if (deadline <= horizon_) {
                // After the jump the loop tests done() once more before it reports a timeout.
                now_ = deadline;
                continue;
            }
            now_ = horizon_;
            handler = blocked_;
        }
        if (!handler) {
            // Nothing can move the horizon: let another thread wake us for a moment.
            cv.wait_for(lock, std::chrono::milliseconds(1));
            continue;
        }
        // The handler may need the caller's lock to change what done() reads, so it is let go
        // first. It is held again before the next test.
        lock.unlock();
        handler();
        lock.lock();
    }
}

void VirtualClock::wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                        const std::function<bool()>& done) {
    while (!done()) {
        std::function<void()> handler;
        {
            std::lock_guard g(stateLock_);
            handler = blocked_;
        }
        if (!handler) {
            // From here another thread must make the condition true and notify cv.
            cv.wait(lock, done);
            return;
        }
        lock.unlock();
        handler();
        lock.lock();
    }
}
