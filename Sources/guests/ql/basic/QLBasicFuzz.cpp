// SPDX-License-Identifier: GPL-2.0-or-later
#include "QLBasicFuzz.hpp"

#include <optional>

#include "QLBasic.hpp"
#include "QLCanvas.hpp"
#include "QLSignal.hpp"
#include "QLWindow.hpp"
#include "RandomSource.hpp"

namespace {

// A QL without a screen, keyboard or sound. Its clock moves 200 microseconds on every reading
// (a turn for screen and keyboard every 80 statements) and by every sleep. The work is
// bounded by steps: the runner reads the clock once for every statement, and a statement that
// draws counts once more, so after kStepBudget steps (or kBudget of its time in sleeps) the
// machine stops. Enough for loops to nest and turns to come; an endless loop costs a few
// milliseconds at most.
class HeadlessPort final : public QLBasicPort {
  public:
    static constexpr Clock::Nanos kBudget = std::chrono::seconds(1);
    static constexpr long kStepBudget = 200;

    // Built once per process; `reset` brings it back to a fresh QL's state for every input.
    HeadlessPort() : random_(1) {}
    void reset(std::uint64_t seed) {
        canvas_.px.fill(0);
        w_[0].emplace(canvas_, 0, 206, 512, 50, 0, 4, 0, 0, 0);
        w_[1].emplace(canvas_, 256, 0, 256, 202, 2, 7, 1, 7, 0);
        w_[2].emplace(canvas_, 0, 0, 256, 202, 7, 2, 1, 7, 0);
        random_ = RandomSource(seed);
        typeAhead_.clear();
        restartBudget();
    }

    QLWindow& window(int channel) override { return *w_[channel == 0 ? 0 : channel == 1 ? 1 : 2]; }
    void markDirty() override { ++steps_; }
    void present() override {}
    bool beepPlayable() override { return true; }
    void tone(double, int) override {}
    void silence() override {}
    Clock::Nanos now() override {
        ++steps_;
        return t_ += std::chrono::microseconds(200);
    }
    void sleepMs(double ms) override { t_ += msToNanos(std::min(ms, 1e6)); }
    double delayScale() override { return 1; }
    std::time_t wallTime() override { return 441763200; }
    RandomSource& random() override { return random_; }
    bool stopping() override { return t_ > kBudget || steps_ > kStepBudget; }
    bool ghostOn() override { return false; }
    bool keyWaiting() override { return false; }
    std::optional<DOSKey> takeKey() override { return std::nullopt; }
    void takeover() override {}
    void pause(int ms) override { t_ += msToNanos(ms); }
    std::deque<DOSKey>& typeAheadKeys() override { return typeAhead_; }
    void crash() override { throw QLSignal::exit(QLExit::crashed); }
    void bootDOS() override { throw QLSignal::exit(QLExit::bootDOS); }
    void exitPelmora() override { throw QLSignal::exit(QLExit::stopped); }
    void cartDir(int) override { qlFail("not found"); }
    void cartLoad(int, const std::string&, bool) override { qlFail("not found"); }
    void cartSave(int, const std::string&) override { qlFail("not found"); }
    void cartExec(int, const std::string&) override { qlFail("not found"); }

    void restartBudget() {
        t_ = {};
        steps_ = 0;
    }
    // A typed line is a step too (its tokens, and a RUN's whole program, are read afresh).
    void chargeLine() { ++steps_; }

  private:
    QLCanvas canvas_;
    std::optional<QLWindow> w_[3];
    Clock::Nanos t_{};
    long steps_ = 0;
    RandomSource random_;
    std::deque<DOSKey> typeAhead_;
};

} // namespace

std::size_t qlBasicFuzzLines(std::string_view input, std::uint64_t seed) {
    static HeadlessPort port;
    port.reset(seed);
    QLBasic basic(port);
    std::size_t lines = 0;
    // One budget for the whole input: many RUN lines must not each take a full one.
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        ++lines;
        // A QL that has stopped takes no more lines.
        port.chargeLine();
        if (port.stopping()) continue;
        try {
            basic.enterLine(line);
        } catch (const QLSignal&) {
            // The QL would end here (CALL, BOOT, EXIT, the budget's stop); a fresh one goes on.
        }
    }
    return lines;
}

extern "C" int qlBasicFuzzOne(const std::uint8_t* data, std::size_t size) {
    qlBasicFuzzLines(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
