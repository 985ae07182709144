// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScreenLock.hpp"

#include "DebugLog.hpp"

std::shared_ptr<ScreenLockSequence> ScreenLockSequence::start(std::vector<ScreenLockPath*> paths,
                                                              HostTimers& timers, Done done) {
    std::shared_ptr<ScreenLockSequence> sequence(new ScreenLockSequence(std::move(paths), timers, std::move(done)));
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
    ScreenLockPath* path = paths_[next_++];
    const unsigned step = ++step_;
    accepted_ = false;
    std::weak_ptr<ScreenLockSequence> weak = weak_from_this();
    // A locker that never answers is left behind after the confirmation time.
    timers_.postAfter(kConfirmSeconds, [weak, step] {
        if (auto self = weak.lock()) self->giveUp(step);
    });
    path->lock([weak, step](bool accepted) {
        if (auto self = weak.lock()) self->taken(step, accepted);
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
    askState(step);
}

void ScreenLockSequence::askState(unsigned step) {
    std::weak_ptr<ScreenLockSequence> weak = weak_from_this();
    paths_[next_ - 1]->state([weak, step](LockerState state) {
        if (auto self = weak.lock()) self->answered(step, state);
    });
}

void ScreenLockSequence::answered(unsigned step, LockerState state) {
    if (finished_ || step != step_) return;
    ScreenLockPath* path = paths_[next_ - 1];
    // Without a state of its own, the locker's word that it took the request is all there is.
    if (state == LockerState::locked || state == LockerState::unknown) {
        finish(path->name());
        return;
    }
    // Asked again until the give-up timer moves on.
    std::weak_ptr<ScreenLockSequence> weak = weak_from_this();
    timers_.postAfter(kPollSeconds, [weak, step] {
        if (auto self = weak.lock())
            if (!self->finished_ && step == self->step_) self->askState(step);
    });
}

void ScreenLockSequence::giveUp(unsigned step) {
    if (finished_ || step != step_) return;
    debugLog("Screen lock: " + paths_[next_ - 1]->name() +
             (accepted_ ? " took the request but never reported the screen locked" : " did not answer"));
    tryNext();
}

void ScreenLockSequence::finish(std::optional<std::string> lockedBy) {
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
        answer = nullptr;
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
            if (!poll->answer || poll->states[i]) return;
            poll->states[i] = state;
            if (--poll->waiting == 0) poll->finish();
        });
    if (poll->answer) timers.postAfter(kAnswerSeconds, [poll] { poll->finish(); });
}

} // namespace LockerCheck
