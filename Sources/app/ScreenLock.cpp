// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScreenLock.hpp"

#include "DebugLog.hpp"

// Runs lock attempts over a list of lockers as a chain of callbacks and timer steps. tryNext opens
// an attempt under a new step number; the request's answer, the polls and the give-up timer carry
// that number, so whatever arrives after the sequence moved on is dropped. The callbacks hold weak
// pointers, so a sequence let go early falls silent without running its done. LockerCheck, at the
// end, asks the lockers once in parallel and lives in its own callbacks until it has replied.
std::shared_ptr<ScreenLockSequence> ScreenLockSequence::start(std::vector<ScreenLockPath*> paths,
                                                              HostTimers& timers, Done done) {
    // Owned by a shared_ptr before tryNext runs: weak_from_this gives an empty pointer until then,
    // and the callbacks would find no sequence.
    std::shared_ptr<ScreenLockSequence> sequence(
        new ScreenLockSequence(std::move(paths), timers, std::move(done)));
    sequence->tryNext();
    return sequence;
}

ScreenLockSequence::ScreenLockSequence(std::vector<ScreenLockPath*> paths, HostTimers& timers, Done done)
    : paths_(std::move(paths)), timers_(timers), done_(std::move(done)) {}

void ScreenLockSequence::tryNext() {
    if (finished_) return;
    if (next_ >= paths_.size()) {
        finish(std::nullopt);
        return;
    }
    // next_ moves on here, so the locker being asked is paths_[next_ - 1] in the other methods.
    ScreenLockPath* path = paths_[next_++];
    const unsigned step = ++step_;
    accepted_ = asking_ = witnessesAsked_ = false;
    // The attempt's start counts as the last witness round, so the first real one comes 0.5 s in
    // and not at the first poll.
    witnessesAskedAt_ = timers_.monotonicSeconds();
    std::weak_ptr<ScreenLockSequence> weak = weak_from_this();
    timers_.postAfter(kConfirmSeconds, [weak, step] {
        if (auto self = weak.lock()) self->giveUp(step);
    });
    // The locker may answer inside this call, which can finish the sequence or already start the
    // next attempt; hence the test of both before a poll is posted.
    path->lock([weak, step](bool accepted) {
        if (auto self = weak.lock()) self->taken(step, accepted);
    });
    // A locker that has not answered yet may lock all the same: its state decides.
    if (!finished_ && step == step_)
        timers_.postAfter(kPollSeconds, [weak, step] {
            if (auto self = weak.lock()) self->poll(step);
        });
}

void ScreenLockSequence::taken(unsigned step, bool accepted) {
    if (finished_ || step != step_ || accepted_) return;
    if (!accepted) {
        debugLog("Screen lock: " + paths_[next_ - 1]->name() + " did not take the request");
        tryNext();
        return;
    }
    accepted_ = true;
    poll(step);
}

void ScreenLockSequence::poll(unsigned step) {
    if (finished_ || step != step_) return;
    // A question left unanswered that long (a hung service) is asked again.
    const double now = timers_.monotonicSeconds();
    if (asking_ && now - stateAskedAt_ < LockerCheck::kAnswerSeconds) return;
    asking_ = true;
    stateAskedAt_ = now;
    std::weak_ptr<ScreenLockSequence> weak = weak_from_this();
    paths_[next_ - 1]->state([weak, step](LockerState state) {
        if (auto self = weak.lock()) self->answered(step, state);
    });
}

void ScreenLockSequence::answered(unsigned step, LockerState state) {
    if (finished_ || step != step_) return;
    asking_ = false;
    if (state == LockerState::locked) {
        finish(paths_[next_ - 1]->name());
        return;
    }
    // The small allowance absorbs rounding in the clock's sums: at 0.4999999999 s the round still
    // starts now instead of one poll later. A witness may answer within the call and finish the
    // sequence, so the state is tested again after it.
    if (!witnessesAsked_ && timers_.monotonicSeconds() - witnessesAskedAt_ >= kWitnessSeconds - 1e-9)
        askWitnesses(step);
    if (finished_ || step != step_) return;
    std::weak_ptr<ScreenLockSequence> weak = weak_from_this();
    timers_.postAfter(kPollSeconds, [weak, step] {
        if (auto self = weak.lock()) self->poll(step);
    });
}

void ScreenLockSequence::askWitnesses(unsigned step) {
    struct Round {
        std::size_t waiting = 0;
        bool over = false;
        std::optional<std::string> holder;
    };
    witnessesAsked_ = true;
    witnessesAskedAt_ = timers_.monotonicSeconds();
    auto round = std::make_shared<Round>();
    std::weak_ptr<ScreenLockSequence> weak = weak_from_this();
    const std::size_t asked = next_ - 1;
    // Counted in full before anyone is asked: with three lockers it starts at 2. Counting while
    // asking would let a witness that answers at once bring it to 0 and close the round early.
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (i != asked) ++round->waiting;
    if (round->waiting == 0) {
        witnessesAsked_ = false;
        return;
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (i == asked) continue;
        ScreenLockPath* witness = paths_[i];
        witness->state([weak, step, round, name = witness->name()](LockerState state) {
            if (round->over) return;
            // Being active is not enough here, unlike in anyActive: a lock was requested, and a
            // locked screen has to be shown.
            if (state == LockerState::locked && !round->holder) round->holder = name;
            if (--round->waiting == 0) endRound(weak, step, round->over, round->holder);
        });
    }
    // Witnesses that have not answered by then count as not holding the screen.
    if (!round->over)
        timers_.postAfter(LockerCheck::kAnswerSeconds,
                          [weak, step, round] { endRound(weak, step, round->over, round->holder); });
}

void ScreenLockSequence::endRound(const std::weak_ptr<ScreenLockSequence>& weak, unsigned step, bool& over,
                                  const std::optional<std::string>& holder) {
    if (over) return;
    over = true;
    auto self = weak.lock();
    // A round left over from an earlier attempt must not clear the flag of the present one.
    if (!self || self->finished_ || step != self->step_) return;
    self->witnessesAsked_ = false;
    if (holder) self->finish(holder);
}

void ScreenLockSequence::giveUp(unsigned step) {
    if (finished_ || step != step_) return;
    debugLog("Screen lock: " + paths_[next_ - 1]->name() +
             (accepted_ ? " took the request but did not show the screen locked within 5 s"
                        : " did not show the screen locked within 5 s"));
    tryNext();
}

void ScreenLockSequence::finish(std::optional<std::string> lockedBy) {
    // Set before done runs, so that a callback asking finished() gets true.
    finished_ = true;
    ++step_;
    Done done = std::move(done_);
    if (done) done(std::move(lockedBy));
}

namespace LockerCheck {

namespace {
struct Poll {
    std::vector<std::string> names;
    std::vector<std::optional<LockerState>> states;
    std::size_t waiting = 0;
    std::function<void(std::optional<std::string>)> answer;

    void finish() {
        if (!answer) return;
        auto reply = std::move(answer);
        // A moved-from std::function may still hold something; the null makes the test above
        // reliable for a second call.
        answer = nullptr;
        // The order of the list decides, not that of the answers: with no answer, active, locked,
        // the second name is replied.
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i] == LockerState::active || states[i] == LockerState::locked) {
                reply(names[i]);
                return;
            }
        reply(std::nullopt);
    }
};
} // namespace

void anyActive(const std::vector<ScreenLockPath*>& paths, HostTimers& timers,
               std::function<void(std::optional<std::string>)> answer) {
    auto poll = std::make_shared<Poll>();
    poll->answer = std::move(answer);
    poll->states.resize(paths.size());
    poll->waiting = paths.size();
    for (ScreenLockPath* path : paths)
        poll->names.push_back(path->name());
    if (paths.empty()) {
        poll->finish();
        return;
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        paths[i]->state([poll, i](LockerState state) {
            // A locker that answers twice is counted once, or the round would close with others
            // outstanding.
            if (!poll->answer || poll->states[i]) return;
            poll->states[i] = state;
            if (--poll->waiting == 0) poll->finish();
        });
    if (poll->answer) timers.postAfter(kAnswerSeconds, [poll] { poll->finish(); });
}

} // namespace LockerCheck
