// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The simulated PC's devices, the show window and view and the shell: built once at launch and
// never replaced. Main thread only.
#include <memory>

#include "AppPorts.hpp"
#include "DOSFont.hpp"
#include "DOSKeyboard.hpp"
#include "DOSLogic.hpp"
#include "DOSMouse.hpp"
#include "DOSScreen.hpp"
#include "DOSView.hpp"
#include "DOSWindow.hpp"
#include "Lifetime.hpp"

class ShowDevices {
  public:
    explicit ShowDevices(const HostPorts& ports) : ports_(ports) {}
    ~ShowDevices();
    ShowDevices(const ShowDevices&) = delete;
    ShowDevices& operator=(const ShowDevices&) = delete;

    // Builds everything and hands the window to the presentation, hidden. The shell's settings
    // are not loaded yet.
    void build();
    bool built() const { return dosLogic_ != nullptr; }

    // Only once built.
    DOSWindow& dosWindow() { return *dosWindow_; }
    DOSView& dosView() { return *dosView_; }
    DOSScreen& dosScreen() { return *dosScreen_; }
    DOSKeyboard& dosKeyboard() { return *dosKeyboard_; }
    DOSMouse& dosMouse() { return *dosMouse_; }
    DOSLogic& dosLogic() { return *dosLogic_; }
    // None before launch.
    const DOSFont* dosFont() const { return dosFont_.get(); }

  private:
    const HostPorts& ports_;
    // In this order so the shell ends first.
    std::unique_ptr<DOSWindow> dosWindow_;
    std::unique_ptr<DOSView> dosView_;
    std::unique_ptr<DOSScreen> dosScreen_;
    std::unique_ptr<DOSFont> dosFont_;
    std::unique_ptr<DOSKeyboard> dosKeyboard_;
    std::unique_ptr<DOSMouse> dosMouse_;
    std::unique_ptr<DOSLogic> dosLogic_;
    Lifetime life_;
};
