// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the show guard does with what the application says: it answers the orders once it knows
// the display's settings from before the show, leaves after a clean end, and when the stream
// ends mid-show it locks the session (when the orders ask for it), gives the display its
// settings back, logs and leaves the marker. Plain C++ over ports; main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "GuardProtocol.hpp"
#include "HostPorts.hpp"

class ScreenLockSequence;

// The display's power and screen-saver settings, on a connection of the guard's own.
class DisplayKeeper {
  public:
    virtual ~DisplayKeeper() = default;
    // Notes the settings as they are before the show.
    virtual void remember() = 0;
    // Gives the noted settings back; `done` gets what was done, for the log (perhaps later: a
    // display server that hangs must not hold up the lock).
    virtual void giveBack(std::function<void(std::string what)> done) = 0;
};

class GuardDuty {
  public:
    // The longest the guard stays once the application is gone, whatever a locker does.
    static constexpr double kLongestSeconds = 30.0;

    struct Ports {
        ScreenLocker& locker;
        HostTimers& timers;
        DisplayKeeper& display;
        std::uint32_t parentPid;
        std::function<void(std::string_view)> reply; // to the application
        std::function<void()> finish;                // the guard's job is done: it exits
    };
    explicit GuardDuty(Ports ports);
    ~GuardDuty();

    void received(std::string_view bytes);
    void endOfStream();

  private:
    void handle(GuardProtocol::Reader::Event event);
    void appGone();
    void finishOnce();
    void maybeFinish();

    Ports ports_;
    GuardProtocol::Reader reader_;
    std::shared_ptr<ScreenLockSequence> lock_;
    bool lockDone_ = false;
    bool displayDone_ = false;
    bool finished_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
