// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fakes of the host's ports that write what they are asked into one shared trace, and main-thread
// timers in virtual time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "AppDelegate.hpp"
#include "HostPorts.hpp"
#include "StatusMenu.hpp"
#include "Text.hpp"

using Trace = std::vector<std::string>;

inline std::string seconds(double s) {
    return Text::general(s);
}

class FakeTimers final : public HostTimers {
  public:
    explicit FakeTimers(Trace& trace) : trace_(trace) {}

    TimerId scheduleRepeating(double s, std::function<void()> tick) override {
        const TimerId id = next_++;
        entries_[id] = Entry{now + s, s, std::move(tick)};
        trace_.push_back("repeat " + seconds(s));
        return id;
    }
    void postAfter(double s, std::function<void()> work) override {
        entries_[next_++] = Entry{now + s, 0, std::move(work)};
        trace_.push_back("post after " + seconds(s));
    }
    void cancel(TimerId id) override {
        if (entries_.erase(id)) trace_.push_back("cancel timer");
    }
    double monotonicSeconds() override { return now; }

    // Runs everything due within the next `s` seconds, in time order.
    void advance(double s) {
        const double end = now + s;
        for (;;) {
            auto due = std::min_element(entries_.begin(), entries_.end(),
                                        [](auto& a, auto& b) { return a.second.due < b.second.due; });
            if (due == entries_.end() || due->second.due > end) break;
            now = due->second.due;
            auto work = due->second.work;
            if (due->second.period > 0)
                due->second.due += due->second.period;
            else
                entries_.erase(due);
            work();
        }
        now = end;
    }
    int pending() const { return static_cast<int>(entries_.size()); }
    bool hasRepeating() const {
        return std::any_of(entries_.begin(), entries_.end(), [](auto& e) { return e.second.period > 0; });
    }

    double now = 0;

  private:
    struct Entry {
        double due;
        double period;
        std::function<void()> work;
    };
    Trace& trace_;
    std::map<TimerId, Entry> entries_;
    TimerId next_ = 1;
};

class FakePresentation final : public Presentation {
  public:
    explicit FakePresentation(Trace& trace) : trace_(trace) {}
    void createShowWindow(DOSWindow& window, DOSView&) override {
        window_ = &window;
        trace_.push_back("create window");
    }
    void setActivationPolicy(ActivationPolicy p) override {
        trace_.push_back(p == ActivationPolicy::regular ? "policy regular" : "policy accessory");
    }
    void activateIgnoringOtherApps() override { trace_.push_back("activate"); }
    // As the desktop does: a window in front is visible and key.
    void orderWindowFront() override {
        trace_.push_back("window front");
        window_->setVisible(true);
        window_->becomeKey();
    }
    void orderWindowOut() override {
        trace_.push_back("window out");
        if (onWindowOut) onWindowOut();
        if (window_->hasKeyFocus()) window_->resignKey();
        window_->setVisible(false);
    }
    void setShowPresentation(bool on) override {
        trace_.push_back(on ? "presentation on" : "presentation off");
        presenting_ = on;
    }
    bool keyboardHeld() override { return presenting_ && grabSucceeds; }
    void setWindowBlank(bool blank) override { trace_.push_back(blank ? "window blank" : "window unblank"); }
    bool showCoveredByOthers() override { return coveredAt && *coveredAt <= clock(); }
    bool grabSucceeds = true; // another program may hold the keyboard
    // When a locker's windows lie over the show's (none: never), on `clock`.
    std::optional<double> coveredAt = 0;
    std::function<double()> clock = [] { return 0.0; };
    std::function<void()> onWindowOut;
    void setCursorHidden(bool hidden) override {
        trace_.push_back(hidden ? "cursor hidden" : "cursor shown");
    }

  private:
    Trace& trace_;
    DOSWindow* window_ = nullptr;
    bool presenting_ = false;
};

class FakePointer final : public PointerGrab {
  public:
    explicit FakePointer(Trace& trace) : trace_(trace) {}
    void capture() override { trace_.push_back("pointer capture"); }
    void release() override { trace_.push_back("pointer release"); }

  private:
    Trace& trace_;
};

// One locker of the session in virtual time: how it answers a lock request and what it says
// of itself afterwards.
class FakeLockPath final : public ScreenLockPath {
  public:
    FakeLockPath(std::string name, Trace& trace, FakeTimers& timers)
        : name_(std::move(name)), trace_(trace), timers_(timers) {}
    std::optional<bool> takes = true;           // none: never answers the request (and may lock all the same)
    double answersAfter = 0;                    // seconds until it answers the request
    std::optional<double> locksAfter = 0;       // seconds from the request until it is locked; none: never
    bool hasState = true;                       // false: says unknown, like a command without a query
    bool answersState = true;                   // false: a hung service that never says
    LockerState before = LockerState::inactive; // what it says before any request
    bool staysLocked = false;                   // false: the user unlocks as soon as the lock was seen
    std::function<std::string()> note;          // adds what the test wants to know at the moment of locking
    FakeLockPath* handsTo = nullptr;            // the locker it hands the lock to (as logind or xflock4 do)
    int stateQueries = 0;

    std::string name() const override { return name_; }
    void lock(std::function<void(bool)> taken) override {
        trace_.push_back("lock " + name_ + (note ? note() : ""));
        if (takes != false) requestedAt_ = timers_.now;
        if (takes != false && handsTo) handsTo->requestedAt_ = timers_.now;
        if (!takes) return;
        const bool answer = *takes;
        if (answersAfter <= 0)
            taken(answer);
        else
            timers_.postAfter(answersAfter, [taken, answer] { taken(answer); });
    }
    void state(std::function<void(LockerState)> answer) override {
        ++stateQueries;
        if (!answersState) return;
        if (!hasState) {
            answer(LockerState::unknown);
            return;
        }
        const bool locked = requestedAt_ && locksAfter && timers_.now - *requestedAt_ >= *locksAfter - 1e-9;
        if (locked && !staysLocked) requestedAt_.reset();
        answer(locked ? LockerState::locked : before);
    }

  private:
    std::string name_;
    Trace& trace_;
    FakeTimers& timers_;
    std::optional<double> requestedAt_;
};

class FakeLocker final : public ScreenLocker {
  public:
    FakeLocker(Trace& trace, FakeTimers& timers) : trace_(trace), timers_(timers) { add("logind"); }
    // A locker after the ones there are.
    FakeLockPath& add(const std::string& name) {
        paths_.push_back(std::make_unique<FakeLockPath>(name, trace_, timers_));
        return *paths_.back();
    }
    FakeLockPath& path(std::size_t i) { return *paths_.at(i); }
    void clear() { paths_.clear(); }
    std::vector<ScreenLockPath*> lockPaths() override {
        std::vector<ScreenLockPath*> out;
        for (auto& p : paths_)
            out.push_back(p.get());
        return out;
    }

  private:
    Trace& trace_;
    FakeTimers& timers_;
    std::vector<std::unique_ptr<FakeLockPath>> paths_;
};

class FakeNotifier final : public Notifier {
  public:
    explicit FakeNotifier(Trace& trace) : trace_(trace) {}
    void notify(const std::string& summary) override { trace_.push_back("notify " + summary); }

  private:
    Trace& trace_;
};

class FakeDefaults final : public UserDefaults {
  public:
    std::map<std::string, std::string> values;
    std::optional<long long> integer(const std::string& key) override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        try {
            std::size_t used = 0;
            const long long v = std::stoll(it->second, &used);
            if (used != it->second.size()) return std::nullopt;
            return v;
        } catch (...) {
            return std::nullopt;
        }
    }
    void setInteger(const std::string& key, long long v) override { values[key] = std::to_string(v); }
    bool boolean(const std::string& key) override {
        auto it = values.find(key);
        return it != values.end() && it->second == "true";
    }
    void setBoolean(const std::string& key, bool v) override { values[key] = v ? "true" : "false"; }
    void remove(const std::string& key) override { values.erase(key); }
    std::optional<std::string> text(const std::string& key) override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void setText(const std::string& key, const std::string& value) override { values[key] = value; }
    std::optional<std::string> cannotSave() const override { return unwritable; }
    std::optional<std::string> unwritable; // set: the file behind these defaults takes no write
};

class FakeBeeper final : public Beeper {
  public:
    explicit FakeBeeper(Trace& trace) : trace_(trace) {}
    void beep() override { trace_.push_back("beep"); }

  private:
    Trace& trace_;
};

class FakeApplication final : public ApplicationControl {
  public:
    explicit FakeApplication(Trace& trace) : trace_(trace) {}
    void terminate() override { trace_.push_back("terminate"); }

  private:
    Trace& trace_;
};

class FakeMenus final : public MenuPresenter {
  public:
    explicit FakeMenus(Trace& trace) : trace_(trace) {}
    void installMainMenu(const Menu& m) override {
        mainMenu = m;
        trace_.push_back("main menu");
    }
    void installStatusItem(const std::string& title, const Menu& m) override {
        statusTitle = title;
        statusMenu = m;
        trace_.push_back("status item");
    }
    void refreshStatusMenu(const Menu& m) override {
        statusMenu = m;
        trace_.push_back("status menu refreshed");
    }
    Menu mainMenu, statusMenu;
    std::string statusTitle;

  private:
    Trace& trace_;
};

// Every port the delegate needs, faked, and a scratch folder named after the test. The
// machine's worker moves only as far as the main thread lets its virtual clock go.
struct DelegateFakes {
    Trace trace;
    FakeTimers timers{trace};
    FakePresentation presentation{trace};
    FakePointer pointer{trace};
    FakeLocker locker{trace, timers};
    FakeNotifier notifier{trace};
    FakeDefaults defaults;
    FakeBeeper beeper{trace};
    FakeApplication application{trace};
    FakeMenus menus{trace};
    ManualMainQueue queue;
    VirtualClock clock;
    std::filesystem::path dir;

    explicit DelegateFakes(const std::string& folderPrefix)
        : dir(std::filesystem::temp_directory_path() /
              (folderPrefix + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        using namespace std::chrono_literals;
        const auto mainThread = std::this_thread::get_id();
        clock.setHorizon(0ns);
        clock.setBlockedHandler([this, mainThread] {
            if (std::this_thread::get_id() == mainThread)
                clock.setHorizon(clock.horizon() + 1s);
            else
                std::this_thread::sleep_for(1ms);
        });
    }
    // The fixture above has ended its delegate by now.
    ~DelegateFakes() { std::filesystem::remove_all(dir); }
    DelegateFakes(const DelegateFakes&) = delete;
    DelegateFakes& operator=(const DelegateFakes&) = delete;
};
