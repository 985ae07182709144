// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The session's ways to lock the screen, in the order they are tried: logind's session lock
// (confirmed by its LockedHint), the screen savers on the session bus (Lock, confirmed by
// GetActive), then the commands desktops ship (confirmed by the locker's own state, or by the
// state of the locker a command handed the lock to). Nothing here waits on the main thread: D-Bus calls and
// commands answer asynchronously.
#include <memory>
#include <vector>

#include <QObject>

#include "HostPorts.hpp"

class SessionScreenLocker final : public ScreenLocker {
  public:
    // How long a D-Bus answer or a command may take before it counts as none. A lock request
    // may take longer: some lockers answer only once the lock is up, some never.
    static constexpr int kCallTimeoutMilliseconds = 1000;
    static constexpr int kLockCallTimeoutMilliseconds = 5000;
    static constexpr int kCommandTimeoutMilliseconds = 5000;

    SessionScreenLocker();
    ~SessionScreenLocker() override;
    std::vector<ScreenLockPath*> lockPaths() override;

    // What `xscreensaver-command -time` printed, as a state.
    static LockerState xscreensaverState(const std::string& output);

  private:
    std::unique_ptr<QObject> context_; // answers that arrive after it is gone are dropped
    std::vector<std::unique_ptr<ScreenLockPath>> paths_;
};
