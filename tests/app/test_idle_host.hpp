// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The delegate over fakes of every port, with the services around the show: input idle time,
// display sleep, the session's inhibitors and events, the welcome panel and the updater. Host
// time is the fake timers' time, so a day of idling runs in milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "AppDelegate.hpp"
#include "DebugLog.hpp"
#include "HostFakes.hpp"

using namespace std::chrono_literals;

// The clock reads the same FakeTimers that fire the timers, so host time moves only when a test
// advances them and the two cannot drift apart. It keeps a reference, so the timers must outlive
// it.
class FakeHostClock final : public HostClock {
  public:
    explicit FakeHostClock(FakeTimers& timers) : timers_(timers) {}
    double now() override { return timers_.now; }

  private:
    FakeTimers& timers_;
};

// Input as the desktop reports it: the last movement, key press and input of any kind.
class FakeIdleSource final : public InputIdleSource {
  public:
    explicit FakeIdleSource(FakeTimers& timers) : timers_(timers) {}
    bool anyKnown = true;   // the desktop reports idle time at all
    bool apartKnown = true; // it tells movement and keys from other input
    // These are host times, not ages. A query answers now minus the stored time, so a test can
    // date input back: lastAny set to now - 601 reads as 601 s without input.
    double lastMove = 0, lastKey = 0, lastAny = 0;
    bool present = false; // somebody uses the desktop all the time

    // A movement is input too, so it stamps lastAny as well, while lastKey keeps ageing.
    void move() { lastMove = lastAny = timers_.now; }
    void key() { lastKey = lastAny = timers_.now; }
    void click() { lastAny = timers_.now; } // clicks and scrolling alike

    std::optional<double> secondsSinceAnyInput() override { return since(anyKnown, lastAny); }
    std::optional<double> secondsSinceMouseMoved() override { return since(apartKnown, lastMove); }
    std::optional<double> secondsSinceKeyDown() override { return since(apartKnown, lastKey); }

  private:
    // Unknown wins over present: with anyKnown false the answer is nullopt even while somebody
    // uses the desktop. Otherwise present gives an age of 0 whatever the stored times say.
    std::optional<double> since(bool known, double last) {
        if (!known) return std::nullopt;
        return present ? 0 : timers_.now - last;
    }
    FakeTimers& timers_;
};

class FakeClickMonitor final : public GlobalClickMonitor {
  public:
    std::optional<std::uint64_t> addGlobalClickMonitor(std::function<void()> click) override {
        // The callback is stored under the current token before the counter moves on. Tokens run
        // 1, 2, 3 and are not reused after a removal, so an old token cannot remove a newer
        // monitor.
        monitors[next] = std::move(click);
        return next++;
    }
    void removeGlobalClickMonitor(std::uint64_t token) override { monitors.erase(token); }
    void click() {
        // The loop runs over a copy because a callback may add or remove monitors, which could
        // invalidate the iterator of the live map. A monitor removed during a click is therefore
        // still called for that click.
        auto copy = monitors;
        for (auto& [token, f] : copy)
            f();
    }
    std::map<std::uint64_t, std::function<void()>> monitors;

  private:
    std::uint64_t next = 1;
};

class FakeInhibitor final : public ScreenSaverInhibitor {
  public:
    explicit FakeInhibitor(Trace& trace) : trace_(trace) {}
    bool grants = true;
    int asked = 0;
    // A refused request is counted and traced like a granted one but uses up no cookie. After one
    // refusal the first grant still answers 41, and the next one 42.
    std::optional<std::uint32_t> inhibit(const std::string& application, const std::string& reason) override {
        ++asked;
        trace_.push_back("inhibit " + application + ": " + reason);
        if (!grants) return std::nullopt;
        return nextCookie++;
    }
    void uninhibit(std::uint32_t cookie) override { trace_.push_back("uninhibit " + std::to_string(cookie)); }

  private:
    Trace& trace_;
    std::uint32_t nextCookie = 41;
};

class FakeSessionInhibitors final : public SessionInhibitorList {
  public:
    SessionInhibitors list;
    SessionInhibitors sessionInhibitors() override { return list; }
    // A video player's idle inhibitor as logind lists it.
    void playVideo(const std::string& who, std::uint32_t pid = 4242) {
        SessionInhibitor v;
        v.what = "idle";
        v.mode = "block";
        v.who = who;
        v.why = "Playing a video";
        v.pid = pid;
        // The assignment replaces the whole list, so a second call leaves one entry, that of the
        // latest player.
        list.entries = {v};
    }
    void stopVideo() { list.entries.clear(); }
};

class FakeDisplayPower final : public DisplayPower {
  public:
    explicit FakeDisplayPower(Trace& trace) : trace_(trace) {}
    int minutes = 0;
    // Counts the calls to displaySleepMinutes, so a test can tell how often the setting was asked
    // for.
    int reads = 0;
    int switchedOff = 0;
    bool keptOn = false;
    int displaySleepMinutes() override {
        ++reads;
        return minutes;
    }
    void switchDisplayOff() override {
        ++switchedOff;
        trace_.push_back("display off");
    }
    void keepDisplayOn(bool on) override {
        // Only a change reaches the trace. Asking twice for the display to stay on leaves one
        // line, and releasing it when it was not held leaves none, so tests can count and order
        // real transitions.
        if (on != keptOn) trace_.push_back(on ? "display kept on" : "display power free");
        keptOn = on;
    }

  private:
    Trace& trace_;
};

class FakeSessionWatcher final : public SessionWatcher {
  public:
    void watch(std::function<void(SessionEvent)> h) override { handler = std::move(h); }
    // The handler runs at once, inside this call. watch must have been called before, as an empty
    // std::function throws when called.
    void fire(SessionEvent e) { handler(e); }
    std::function<void(SessionEvent)> handler;
};

class FakeWelcome final : public WelcomePresenter {
  public:
    explicit FakeWelcome(Trace& trace) : trace_(trace) {}
    std::optional<PanelRect> button = PanelRect{1500, 0, 40, 24};
    std::optional<PanelRect> visible = PanelRect{0, 24, 1920, 1056};
    bool reduce = false;
    PanelSize captionSize{420, 57};
    // The presenter's callbacks are kept here for the test to call; nothing in this fake calls
    // onClick or onPowerButton by itself.
    std::function<void()> onClick, onPowerButton, fadeDone;
    std::string subtitle;
    WelcomeLayout placed;

    std::optional<PanelRect> statusButtonFrame() override { return button; }
    // The answers to statusItemSettlesIn, one per question; 0 once they are used up.
    std::vector<double> settles;
    // With settles holding {0.5, 2} the first question gets 0.5, the second 2, and later ones 0.
    // Each answer is removed as it is given.
    double statusItemSettlesIn() override {
        if (settles.empty()) return 0;
        const double s = settles.front();
        settles.erase(settles.begin());
        return s;
    }
    std::optional<PanelRect> visibleFrame() override { return visible; }
    std::pair<PanelSize, PanelSize> build(double width, const std::string& title, const std::string& sub,
                                          std::function<void()> click, std::function<void()> power) override {
        trace_.push_back("build " + seconds(width) + " " + title);
        subtitle = sub;
        onClick = std::move(click);
        onPowerButton = std::move(power);
        // The monitor's height comes from the real Welcome::monitorHeight, so layouts under test
        // start from true proportions; the caption's size is whatever the test put into
        // captionSize.
        return {PanelSize{width, Welcome::monitorHeight(width)}, captionSize};
    }
    void place(const WelcomeLayout& layout) override {
        placed = layout;
        trace_.push_back("place");
    }
    void fade(double alpha, double s, std::function<void()> done) override {
        trace_.push_back("fade " + seconds(alpha) + " over " + seconds(s));
        // A fade does not end with host time; it stays open until finishFade. A second fade
        // started before that replaces the stored callback, and the first one's is then not
        // called.
        fadeDone = std::move(done);
    }
    void powerOnMonitor(bool animated) override {
        trace_.push_back(animated ? "power on animated" : "power on");
    }
    void powerOffMonitor(bool animated) override {
        trace_.push_back(animated ? "power off animated" : "power off");
    }
    void close() override { trace_.push_back("panel closed"); }
    bool reduceMotion() override { return reduce; }
    // The window system finishes the running fade.
    void finishFade() {
        // The exchange empties fadeDone before the callback runs. A callback that starts another
        // fade thus keeps its new callback, and a second finishFade with no fade open does
        // nothing.
        if (auto done = std::exchange(fadeDone, nullptr)) done();
    }

  private:
    Trace& trace_;
};

// Reads stay open until the test answers them, oldest first, so a test can look at the state while
// a read is under way. The urls remain listed after the answer.
class FakeUpdateFeed final : public UpdateFeed {
  public:
    std::vector<std::string> urls;
    std::vector<Done> pending;
    void read(const std::string& url, Done done) override {
        urls.push_back(url);
        pending.push_back(std::move(done));
    }
    // Answers the oldest open read.
    void answer(std::optional<std::vector<UpdateItem>> items, std::string error = "") {
        // The assertion returns from this function on failure, so front() is not reached on an
        // empty list. The calling test goes on unless it checks for the failure.
        ASSERT_FALSE(pending.empty());
        // The callback is copied out and its entry erased before the call, because it may start
        // another read, which appends to pending and could move the elements.
        auto done = pending.front();
        pending.erase(pending.begin());
        done(std::move(items), std::move(error));
    }
};

class FakeUpdateWindow final : public UpdateUserInterface {
  public:
    explicit FakeUpdateWindow(Trace& trace) : trace_(trace) {}
    // Only the latest callback of each kind is kept. The test calls it to play the user's answer;
    // until then the window counts as open.
    std::function<void(bool)> updateDone;
    std::function<void()> messageDone;
    void showUpdate(const UpdateItem& item, const std::string& current,
                    std::function<void(bool)> done) override {
        trace_.push_back("update window " + item.displayVersion + " over " + current);
        updateDone = std::move(done);
    }
    void showMessage(const std::string& text, std::function<void()> done) override {
        trace_.push_back("message " + text);
        messageDone = std::move(done);
    }
    void openInBrowser(const std::string& url) override { trace_.push_back("browser " + url); }

  private:
    Trace& trace_;
};

inline UpdateItem updateItem(const std::string& version,
                             const std::string& page = "https://example.invalid/release") {
    UpdateItem item;
    item.version = version;
    item.displayVersion = version;
    item.title = "Pelmora " + version;
    item.releasePage = page;
    return item;
}

// The debug log's lines while this lives (the worker thread logs too).
class DebugLogTap {
  public:
    DebugLogTap() {
        // The log holds a pointer to this object through the lambda, so the destructor must take
        // the tap away before the lines and their lock are gone.
        DebugLog::shared().setTap([this](std::string_view m) {
            std::lock_guard g(lock_);
            // The line is copied into a string, as a string_view does not keep its text alive
            // after the call.
            lines_.emplace_back(m);
        });
    }
    ~DebugLogTap() { DebugLog::shared().setTap(nullptr); }
    DebugLogTap(const DebugLogTap&) = delete;
    DebugLogTap& operator=(const DebugLogTap&) = delete;
    // Matches the whole line; starting compares the beginning only, and containing finds the text
    // anywhere.
    int count(const std::string& line) {
        std::lock_guard g(lock_);
        return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
    }
    int starting(const std::string& prefix) {
        std::lock_guard g(lock_);
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    int containing(const std::string& part) {
        std::lock_guard g(lock_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }

  private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// The timers and the trace live in the base, which is constructed before these fields, so the
// fakes can take references to them here. Tests set the fakes up, call launch, then drive host
// time with run or runUntilShow.
struct AroundHost : DelegateFakes {
    FakeHostClock hostClock{timers};
    FakeIdleSource idle{timers};
    FakeClickMonitor clicks;
    FakeInhibitor inhibitor{trace};
    FakeSessionInhibitors inhibitors;
    FakeDisplayPower display{trace};
    FakeSessionWatcher watcher;
    FakeWelcome welcome{trace};
    FakeUpdateFeed feed;
    FakeUpdateWindow updateWindow{trace};
    std::shared_ptr<AppDelegate> app;
    ShowGuard* showGuard = nullptr; // none: shows run without a guard
    int showsStarted = 0;

    AroundHost() : DelegateFakes("pelmora-around-") {
        // The timeout is fixed at 300 s before launch, so tests do not depend on the default; a
        // test can still change it between construction and launch.
        defaults.setInteger(IdleMonitor::kIdleTimeoutKey, 300);
    }
    ~AroundHost() {
        // A running show is ended first, then the delegate is released while the fakes its ports
        // point to still exist. app is null when the test never launched.
        if (app && app->isInFullscreen()) app->show().leaveDOS();
        app.reset();
    }

    // Launches at host time 0; the welcome panel is left to the test.
    void launch() {
        HostPorts ports{timers, presentation, pointer, locker, defaults, beeper, application,
                        menus,  queue,        clock,   dir,    {},       nullptr};
        // The ports hold plain pointers to this object's fields, set before the delegate is built
        // from them. showGuard is read here too, so a test must set it before calling launch.
        ports.hostClock = &hostClock;
        ports.idleSource = &idle;
        ports.clickMonitor = &clicks;
        ports.screenSaverInhibitor = &inhibitor;
        ports.sessionInhibitors = &inhibitors;
        ports.displayPower = &display;
        ports.sessionWatcher = &watcher;
        ports.notifier = &notifier;
        ports.welcome = &welcome;
        ports.updateFeed = &feed;
        ports.updateInterface = &updateWindow;
        ports.showGuard = showGuard;
        app = std::make_shared<AppDelegate>(std::move(ports));
        app->applicationDidFinishLaunching();
    }

    // Advances host time to each next whole second until a show runs or `limit` seconds have
    // passed; answers the host time at which the show was found running.
    std::optional<double> runUntilShow(double limit) {
        const double end = timers.now + limit;
        while (timers.now < end) {
            // Steps land on whole seconds: from 12.3 the step is 12 + 1 - 12.3 = 0.7, to 13. The
            // last step can therefore pass the limit by less than a second.
            timers.advance(std::floor(timers.now) + 1 - timers.now);
            // Timers may post work instead of doing it, so the queue is emptied before looking for
            // a show; otherwise a start would be found one step late.
            queue.runPending();
            if (app->isInFullscreen()) return timers.now;
        }
        return std::nullopt;
    }
    // Advances host time, running posted work as it goes.
    void run(double s) {
        const double end = timers.now + s;
        while (timers.now < end) {
            // The last step is cut to what remains, so run(2.5) takes steps of 1, 1 and 0.5.
            // Posted work waits at most one step of a second.
            timers.advance(std::min(1.0, end - timers.now));
            queue.runPending();
        }
    }
    // Compares whole entries, and counts from the test's last trace.clear().
    int count(const std::string& entry) const {
        return static_cast<int>(std::count(trace.begin(), trace.end(), entry));
    }
};
