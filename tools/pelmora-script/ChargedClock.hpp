// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The driver's clock: the virtual clock, where a machine that works on and on without ever
// waiting for the driver pays for its looks at the time. Under the driver the machine's own
// work is otherwise free, so a guest loop that looks at its keys only between turns of many
// statements (a SuperBASIC loop that prints) took minutes of real time for each virtual second,
// and the key meant to end it never came. Only looks beyond a long stretch without a wait are
// charged, so ordinary runs keep their times exactly; the count makes every run the same.
#include <atomic>
#include <cstdint>
#include <thread>

#include "Clock.hpp"

class ChargedClock final : public Clock {
  public:
    // Looks from the thread `free` (the driver's own) are neither counted nor charged.
    ChargedClock(VirtualClock& inner, Nanos charge, std::thread::id free)
        : inner_(inner), charge_(charge), free_(free) {}

    // Looks at the time after this many without a wait for the driver are charged.
    static constexpr std::uint64_t kFreeLooks = 100'000;

    Nanos now() override {
        if (std::this_thread::get_id() != free_ &&
            looks_.fetch_add(1, std::memory_order_relaxed) >= kFreeLooks)
            inner_.advanceWithinHorizon(charge_);
        return inner_.now();
    }
    // The machine waited for the driver: its next looks are free again.
    void rested() { looks_.store(0, std::memory_order_relaxed); }
    std::time_t wallTime() override { return inner_.wallTime(); }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Nanos deadline,
                   const std::function<bool()>& done) override {
        return inner_.waitUntil(lock, cv, deadline, done);
    }
    void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
              const std::function<bool()>& done) override {
        inner_.wait(lock, cv, done);
    }

  private:
    VirtualClock& inner_;
    const Nanos charge_;
    const std::thread::id free_;
    std::atomic<std::uint64_t> looks_{0};
};
