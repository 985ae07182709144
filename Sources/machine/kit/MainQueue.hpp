// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Posting work to the host's main thread. The Qt backend queues onto the event loop; tests use
// ManualMainQueue and run what was posted when they choose.
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class MainQueue {
  public:
    virtual ~MainQueue() = default;
    virtual void post(std::function<void()> work) = 0;
    virtual bool isMainThread() const = 0;
};

// Collects posted work; the thread that created it counts as the main thread.
class ManualMainQueue final : public MainQueue {
  public:
    ManualMainQueue() : main_(std::this_thread::get_id()) {}
    void post(std::function<void()> work) override {
        std::lock_guard g(lock_);
        pending_.push_back(std::move(work));
    }
    bool isMainThread() const override { return std::this_thread::get_id() == main_; }
    // Runs everything posted so far; returns how many items ran.
    int runPending() {
        std::deque<std::function<void()>> items;
        {
            std::lock_guard g(lock_);
            items.swap(pending_);
        }
        for (auto& f : items)
            f();
        return static_cast<int>(items.size());
    }
    std::size_t pendingCount() {
        std::lock_guard g(lock_);
        return pending_.size();
    }

  private:
    std::thread::id main_;
    std::mutex lock_;
    std::deque<std::function<void()>> pending_;
};
