// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The monitor widget's scripted text: one cancellable job on the main thread that writes the
// demonstration onto the widget's own screen. Plain C++: the job is a coroutine that suspends
// only in `pause`; the host arms one timer for the wake-up the job asks for and calls wake().
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DOSScreen.hpp"
#include "RandomSource.hpp"

// A step of the script: a coroutine that a caller awaits; failures (cancellation) pass up.
class CRTStep {
  public:
    struct promise_type {
        std::exception_ptr error;
        std::coroutine_handle<> continuation;
        CRTStep get_return_object() {
            return CRTStep(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    CRTStep(CRTStep&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    CRTStep& operator=(CRTStep&&) = delete;
    ~CRTStep() {
        if (h_) h_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() {
        if (h_.promise().error) std::rethrow_exception(h_.promise().error);
    }

    Handle handle() const { return h_; }

  private:
    explicit CRTStep(Handle h) : h_(h) {}
    Handle h_;
};

class CRTDemo {
  public:
    using Line = std::pair<std::string, std::uint8_t>;

    struct Hooks {
        // Arms the one wake-up timer: wake() is due after this many milliseconds.
        std::function<void(double ms)> schedule;
        // Whether the widget can be seen (in a visible, uncovered window and switched on).
        std::function<bool()> showing;
        std::function<bool()> reduceMotion;
        // Draws one frame at once (the end of a reduced-motion pass).
        std::function<void()> renderFrame;
    };

    CRTDemo(DOSScreen& screen, Hooks hooks, std::uint64_t seed);
    ~CRTDemo();
    CRTDemo(const CRTDemo&) = delete;
    CRTDemo& operator=(const CRTDemo&) = delete;

    // Cancels any running job and starts the demonstration from the self-test.
    void startDemo();
    // Cancels any running job and pages `lines` as TYPE HISTORY.TXT | MORE, then goes on with
    // the demonstration.
    void startHistory(std::vector<std::u32string> lines);
    // True while the pager waits at a prompt; setting moreGoOn ends that wait.
    bool moreWaiting = false;
    bool moreGoOn = false;
    // Told whenever moreWaiting changes, also when a cancelled wait lowers it.
    std::function<void()> onMoreWaitingChanged;
    // Ends the job now; nothing more is written.
    void cancel();
    bool hasJob() const { return job_.has_value(); }
    // True while a job exists and has not ended by itself.
    bool running() const;
    // The timer armed by schedule() fired.
    void wake();

    static char neighbor(char letter);
    // The pager's text: code page 437 bytes, headings, and lines split at blanks.
    static std::string toCP437(std::u32string_view line);
    static bool isHeading(std::u32string_view line);
    static std::vector<std::string> wrap(std::string_view text, std::size_t width);
    // The lines of a UTF-8 history text, blank lines at the end dropped; none when not UTF-8.
    static std::optional<std::vector<std::u32string>> splitHistory(std::string_view utf8);
    // The bundle's history text, read once; one "HISTORY.TXT not found" line without it.
    static const std::vector<std::u32string>& historyLines();
    static const std::vector<std::string>& dirListing();
    static const std::vector<std::string>& memListing();
    static const std::vector<Line>& zurazedeLines();
    static const std::vector<std::string>& linuxServices();

  private:
    struct SleepAwaiter {
        CRTDemo* demo;
        double ms;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h);
        void await_resume() const {}
    };

    CRTStep runDemo();
    CRTStep history(std::vector<std::u32string> lines);
    CRTStep runHistory(std::vector<std::u32string> lines);
    CRTStep morePause(double seconds);
    CRTStep pause(double ms);
    CRTStep type(std::string text);
    void seg(std::string_view text, std::uint8_t attribute);
    void line(std::string_view text, std::uint8_t attribute);
    CRTStep command(std::string cmd, std::vector<Line> lines);
    CRTStep post();
    CRTStep format();
    CRTStep linuxBoot();
    bool reduced() const { return hooks_.reduceMotion && hooks_.reduceMotion(); }

    DOSScreen& screen_;
    Hooks hooks_;
    RandomSource random_;
    std::optional<CRTStep> job_;
    std::coroutine_handle<> sleeping_;
};

std::vector<CRTDemo::Line> plainLines(const std::vector<std::string>& texts);
