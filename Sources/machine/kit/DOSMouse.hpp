// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Mouse input from the show window to the graphical guests: at most 512 pending events,
// consecutive moves merged, filled only while a guest has enabled it.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "MainQueue.hpp"

struct DOSMouseEvent {
    enum class Kind { move, button };
    Kind kind = Kind::move;
    double dx = 0, dy = 0; // move: guest pixels
    bool down = false;     // button
    double time = 0;       // button: seconds on the machine's clock

    static DOSMouseEvent move(double dx, double dy) { return {Kind::move, dx, dy, false, 0}; }
    static DOSMouseEvent button(bool down, double time) { return {Kind::button, 0, 0, down, time}; }
    bool operator==(const DOSMouseEvent&) const = default;
};

class DOSMouse {
  public:
    static constexpr std::size_t kMaxEvents = 512;

    explicit DOSMouse(MainQueue& mainQueue);
    DOSMouse(const DOSMouse&) = delete;
    DOSMouse& operator=(const DOSMouse&) = delete;

    struct State {
        bool _enabled = false;
        std::vector<DOSMouseEvent> queue;
        double _pixelsPerPoint = 1.0;
        std::optional<double> _aspect;
    };
    class Locked {
      public:
        State* operator->() { return &m_->state_; }
        State& state() { return m_->state_; }

      private:
        friend class DOSMouse;
        explicit Locked(DOSMouse& m) : m_(&m), lock_(m.lock_) {}
        DOSMouse* m_;
        std::unique_lock<std::mutex> lock_;
    };
    Locked lock() { return Locked(*this); }

    void setEnabled(bool enabled);
    bool enabled();
    std::vector<DOSMouseEvent> drain();
    void addMotion(double dxPoints, double dyPoints);
    void addButton(bool down, double time);

    void setPixelsPerPoint(double v);
    double pixelsPerPoint();
    void setAspect(std::optional<double> a);
    std::optional<double> aspect();

    // Whether an event came since the last drain that no rest was cut short for yet: a frame
    // loop about to rest looks here, so an event queued after its frame drained the mouse still
    // ends the rest at once. Once per event: a loop that does not drain still rests.
    bool takeUndrained();

    // Runs on the main thread whenever the enabled state changes.
    void setOnEnabledChanged(std::function<void()> callback);
    // Runs on the adding thread, outside the lock, after an event was queued (wakes a resting
    // frame loop).
    void setOnInput(std::function<void()> callback);

  private:
    MainQueue& main_;
    std::mutex lock_;
    State state_;
    std::shared_ptr<std::function<void()>> onEnabledChanged_;
    std::function<void()> onInput_;                        // set before the worker starts
    std::uint64_t queued_ = 0, drainedAt_ = 0, noted_ = 0; // events counted as they come
    void signalInput();
};
