// SPDX-License-Identifier: GPL-2.0-or-later
#include "DOSMouse.hpp"

// Collects mouse events under a lock for a guest to drain in batches, scaling motion from points
// to guest pixels as it arrives. Adding an event bumps a counter and then runs the input callback
// outside the lock; draining records the counter's value, which is how takeUndrained tells whether
// something is still pending. Switching the mouse on or off discards what was queued.
DOSMouse::DOSMouse(MainQueue& mainQueue) : main_(mainQueue) {}

void DOSMouse::setOnEnabledChanged(std::function<void()> callback) {
    std::lock_guard g(lock_);
    onEnabledChanged_ = callback ? std::make_shared<std::function<void()>>(std::move(callback)) : nullptr;
}

void DOSMouse::setEnabled(bool enabled) {
    std::shared_ptr<std::function<void()>> callback;
    {
        std::lock_guard g(lock_);
        const bool old = state_._enabled;
        state_._enabled = enabled;
        // Cleared even when the state does not change, and marked as drained so that takeUndrained
        // does not report discarded events.
        state_.queue.clear();
        drainedAt_ = queued_;
        if (old == enabled) return;
        callback = onEnabledChanged_;
    }
    if (!callback) return;
    if (main_.isMainThread()) {
        (*callback)();
    } else {
        // The callback is held, not the mouse: the mouse lives for the whole process anyway.
        main_.post([callback] { (*callback)(); });
    }
}

bool DOSMouse::enabled() {
    std::lock_guard g(lock_);
    return state_._enabled;
}

std::vector<DOSMouseEvent> DOSMouse::drain() {
    std::lock_guard g(lock_);
    std::vector<DOSMouseEvent> out;
    out.swap(state_.queue);
    drainedAt_ = queued_;
    return out;
}

bool DOSMouse::takeUndrained() {
    std::lock_guard g(lock_);
    // With queued_ = 5, drainedAt_ = 3 and noted_ = 3 this answers true once, then false until a
    // sixth event arrives.
    if (queued_ == drainedAt_ || queued_ == noted_) return false;
    noted_ = queued_;
    return true;
}

void DOSMouse::addMotion(double dxPoints, double dyPoints) {
    {
        std::lock_guard g(lock_);
        if (!state_._enabled) return;
        const double dx = dxPoints * state_._pixelsPerPoint, dy = dyPoints * state_._pixelsPerPoint;
        auto& q = state_.queue;
        // Merging comes before the size test, so a full queue that ends in a move still gathers
        // motion; only a new entry is refused.
        if (!q.empty() && q.back().kind == DOSMouseEvent::Kind::move) {
            q.back().dx += dx;
            q.back().dy += dy;
        } else {
            if (q.size() >= kMaxEvents) return;
            q.push_back(DOSMouseEvent::move(dx, dy));
        }
        ++queued_;
    }
    signalInput();
}

void DOSMouse::addButton(bool down, double time) {
    {
        std::lock_guard g(lock_);
        if (!state_._enabled || state_.queue.size() >= kMaxEvents) return;
        state_.queue.push_back(DOSMouseEvent::button(down, time));
        ++queued_;
    }
    signalInput();
}

void DOSMouse::setOnInput(std::function<void()> callback) {
    onInput_ = std::move(callback);
}

void DOSMouse::signalInput() {
    if (onInput_) onInput_();
}

void DOSMouse::setPixelsPerPoint(double v) {
    std::lock_guard g(lock_);
    state_._pixelsPerPoint = v;
}

double DOSMouse::pixelsPerPoint() {
    std::lock_guard g(lock_);
    return state_._pixelsPerPoint;
}

void DOSMouse::setAspect(std::optional<double> a) {
    std::lock_guard g(lock_);
    state_._aspect = a;
}

std::optional<double> DOSMouse::aspect() {
    std::lock_guard g(lock_);
    return state_._aspect;
}
