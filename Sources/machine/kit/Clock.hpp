// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one clock of the machine. Every timed wait goes through it so tests can run whole
// sessions in virtual time. Durations never use the wall clock; only shown dates do.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>

class Clock {
  public:
    using Nanos = std::chrono::nanoseconds;

    virtual ~Clock() = default;

    // Monotonic time since an arbitrary start.
    virtual Nanos now() = 0;
    // Seconds since the epoch, for dates and times the machine shows.
    virtual std::time_t wallTime() = 0;

    // Waits on `cv` (with `lock` held on entry and exit) until `done()` holds or `deadline`
    // (monotonic) passes; returns `done()`.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Nanos deadline,
                           const std::function<bool()>& done) = 0;
    // Waits on `cv` until `done()` holds, without limit.
    virtual void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                      const std::function<bool()>& done) = 0;

    // Plain sleep that nothing shortens.
    void sleepFor(Nanos d);

    static Clock& system();
};

// Production clock: steady_clock and real sleeps.
class SteadyClock final : public Clock {
  public:
    Nanos now() override;
    std::time_t wallTime() override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Nanos deadline,
                   const std::function<bool()>& done) override;
    void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
              const std::function<bool()>& done) override;
};

// Virtual time for tests and the headless driver. Time moves only while someone waits with a
// deadline, and never past the horizon. When a waiter cannot make progress (no deadline, or a
// deadline past the horizon) the blocked handler runs on the waiting thread with the lock
// released; it may queue keys, move the horizon or end the process. Without a handler a
// deadline-less wait falls back to a real condition-variable wait (another thread wakes it).
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(std::time_t wallStart = 0);

    Nanos now() override;
    std::time_t wallTime() override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Nanos deadline,
                   const std::function<bool()>& done) override;
    void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
              const std::function<bool()>& done) override;

    void advance(Nanos d);
    // Advances by `d`, but never past the horizon (a driver's charge for the machine's work).
    void advanceWithinHorizon(Nanos d);
    // The horizon starts unbounded; setting one makes waits past it block.
    void setHorizon(Nanos h);
    Nanos horizon();
    void setBlockedHandler(std::function<void()> handler);
    // How many timed waits began: a loop's wakeups, for tests of loops that should rest.
    std::uint64_t waits();

  private:
    std::mutex stateLock_;
    std::uint64_t waits_ = 0;
    Nanos now_{0};
    Nanos horizon_{Nanos::max()};
    std::time_t wallStart_;
    std::function<void()> blocked_;
};

inline std::chrono::nanoseconds msToNanos(double ms) {
    return std::chrono::nanoseconds(static_cast<long long>(ms * 1e6));
}
