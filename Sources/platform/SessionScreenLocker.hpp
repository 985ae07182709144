#pragma once
// Locks the session through logind (org.freedesktop.login1) or the desktop's screen saver
// (org.freedesktop.ScreenSaver). A lock counts only once the session says it is locked.
#include "HostPorts.hpp"

class SessionScreenLocker final : public ScreenLocker {
  public:
    // How long a lock request may take to show, on the main thread.
    static constexpr int kConfirmMilliseconds = 2000;

    bool lockSession() override;
    bool lockScreenSaver() override;
};
