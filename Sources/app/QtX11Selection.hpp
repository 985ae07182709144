// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Manager selections of the X server (the XEmbed tray's _NET_SYSTEM_TRAY_S<n>, the compositor's
// _NET_WM_CM_S<n>), over Qt's own X connection: who owns one now, and word when that changes.
// Nothing on other window systems.
#include <functional>
#include <memory>
#include <string>

#include <xcb/xcb.h>

// Qt's own X connection (none on other window systems) and an atom interned on it.
namespace QtX11Connection {
xcb_connection_t* xcbConnection();
xcb_atom_t atom(xcb_connection_t* c, const std::string& name);
} // namespace QtX11Connection

namespace QtX11Selection {

// The owner window of the selection `prefix` + the screen number; 0 when none (or no X11).
unsigned long owner(const std::string& prefix);

// Calls `changed` (from the event loop) when a manager takes the selection (its MANAGER message
// to the root window) or the owner window goes away, as long as the watch lives.
class Watch {
  public:
    Watch(std::string prefix, std::function<void()> changed);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

  private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

} // namespace QtX11Selection
