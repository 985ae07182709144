// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Main-thread timers on the Qt event loop.
#include <map>
#include <memory>

#include <QObject>

#include "HostPorts.hpp"

class QTimer;

class QtHostTimers final : public HostTimers {
  public:
    QtHostTimers();
    ~QtHostTimers() override;

    TimerId scheduleRepeating(double seconds, std::function<void()> tick) override;
    void postAfter(double seconds, std::function<void()> work) override;
    void cancel(TimerId id) override;

  private:
    // Owns the timers; delayed work dies with it, so nothing runs after the host is gone.
    std::unique_ptr<QObject> context_;
    std::map<TimerId, QTimer*> timers_;
    TimerId nextId_ = 1;
};
