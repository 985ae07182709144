// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Locking the session through whichever of its lockers works, and asking whether one of them
// holds the screen. Nothing here blocks the main thread: answers come through the callbacks,
// waits through the host's timers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostPorts.hpp"

// Asks the lockers one after the other until one of them locks. Each has kConfirmSeconds to
// show the screen locked, whether or not it answered the request (some answer only once locked,
// some never): its own state is asked every kPollSeconds, and where that does not say locked
// (a command without a state, logind whose hint nobody sets) the other lockers' states are
// asked every kWitnessSeconds, since the one asked may have handed the lock to one of them.
class ScreenLockSequence : public std::enable_shared_from_this<ScreenLockSequence> {
  public:
    static constexpr double kConfirmSeconds = 5.0;
    static constexpr double kPollSeconds = 0.1;
    static constexpr double kWitnessSeconds = 0.5;
    // The name of the locker whose state showed the screen locked, or none when no locker did.
    using Done = std::function<void(std::optional<std::string> lockedBy)>;

    // Keep the returned sequence alive until `done` has run.
    static std::shared_ptr<ScreenLockSequence> start(std::vector<ScreenLockPath*> paths, HostTimers& timers,
                                                     Done done);
    bool finished() const { return finished_; }

  private:
    ScreenLockSequence(std::vector<ScreenLockPath*> paths, HostTimers& timers, Done done);
    void tryNext();
    void taken(unsigned step, bool accepted);
    void poll(unsigned step);
    void answered(unsigned step, LockerState state);
    void askWitnesses(unsigned step);
    static void endRound(const std::weak_ptr<ScreenLockSequence>& weak, unsigned step, bool& over,
                         const std::optional<std::string>& holder);
    void giveUp(unsigned step);
    void finish(std::optional<std::string> lockedBy);

    std::vector<ScreenLockPath*> paths_;
    HostTimers& timers_;
    Done done_;
    std::size_t next_ = 0;
    unsigned step_ = 0; // answers of an abandoned locker carry an older step and are dropped
    bool accepted_ = false;
    bool asking_ = false;         // a state question to the asked locker is on its way
    bool witnessesAsked_ = false; // and one to the others
    double stateAskedAt_ = 0;
    double witnessesAskedAt_ = 0;
    bool finished_ = false;
};

// Asks every locker at once whether it holds the screen (active or locked); `answer` gets the
// name of the first one in order that does, or none. Lockers that have not answered within
// kAnswerSeconds count as not holding it.
namespace LockerCheck {
inline constexpr double kAnswerSeconds = 1.0;
void anyActive(const std::vector<ScreenLockPath*>& paths, HostTimers& timers,
               std::function<void(std::optional<std::string> holder)> answer);
} // namespace LockerCheck
