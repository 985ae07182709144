// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A ghost on a clock that reports every wait: each wait ends at once in virtual time, after the
// test has looked at the screen (and maybe queued a key) at that moment. Runs on the test thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "DOSLogic.hpp"
#include "EntryTable.hpp"

namespace typing_test {

using Nanos = Clock::Nanos;

class StepClock final : public Clock {
  public:
    // Called with the length of every wait, with no lock held.
    std::function<void(Nanos)> onWait;

    Nanos now() override { return Nanos(now_.load()); }
    std::time_t wallTime() override {
        return 771586200 + static_cast<std::time_t>(now_.load() / 1000000000LL);
    }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable&, Nanos deadline,
                   const std::function<bool()>& done) override {
        if (done()) return true;
        const Nanos wait = deadline - now();
        if (wait > Nanos::zero()) {
            lock.unlock();
            if (onWait) onWait(wait);
            lock.lock();
            now_ = std::max<long long>(now_.load(), deadline.count());
        }
        return done();
    }
    void wait(std::unique_lock<std::mutex>& lock, std::condition_variable&,
              const std::function<bool()>& done) override {
        while (!done()) {
            lock.unlock();
            if (onWait)
                onWait(Nanos::max());
            else
                ADD_FAILURE() << "a wait without end and nobody to end it";
            lock.lock();
            if (!onWait) return;
        }
    }

  private:
    std::atomic<long long> now_{0};
};

inline std::filesystem::path freshDir() {
    static std::atomic<int> n{0};
    return std::filesystem::temp_directory_path() /
           ("pelmora-ghost-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
}

struct Ghost {
    explicit Ghost(std::uint64_t seed = 7)
        : logic(screen, keyboard, mouse, MachineServices{&clock, seed, &queue, dir, entryTable()}) {
        logic.newGhostWriter();
    }
    ~Ghost() { std::filesystem::remove_all(dir); }

    AutoMode& ghost() { return *logic.autoMode(); }

    // Row r (1-based) as bytes, trailing blanks dropped.
    std::string row(int r) {
        std::string s;
        for (int c = 1; c <= 80; ++c)
            s += static_cast<char>(screen.getCell(c, r).character);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    std::string text() {
        std::string all;
        for (int r = 1; r <= 25; ++r)
            all += row(r) + "\n";
        return all;
    }

    std::filesystem::path dir = freshDir();
    StepClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    DOSLogic logic;
};

inline long long ms(Nanos d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

} // namespace typing_test
