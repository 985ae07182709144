// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where our windows really stand on X11, and the window manager requests that put a window full
// screen on one monitor (EWMH: _NET_WM_STATE_FULLSCREEN, _NET_WM_FULLSCREEN_MONITORS). Window
// managers place full-screen windows each their own way (on the pointer's monitor, the focused
// window's, the one a panel prefers), so what was asked is checked against where it landed.
// Every call uses the toolkit's own X connection and does nothing outside X11.
#include <cstdint>
#include <optional>
#include <vector>

namespace X11Windows {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    bool contains(const Rect& other) const {
        return x <= other.x && y <= other.y && x + width >= other.x + other.width &&
               y + height >= other.y + other.height;
    }
};

struct Landing {
    Rect area;               // the window's own area, in root coordinates
    bool viewable = false;   // mapped, and its ancestors too
    bool fullscreen = false; // _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN
};

// What a check of a landing says.
enum class Verdict {
    notYetMapped, // the window manager has not mapped it yet: look again later
    inPlace,
    notFullScreen, // on its monitor, but the window manager dropped the full-screen state
    elsewhere,     // on another monitor or not covering its own
};
Verdict judge(const Landing& landing, const Rect& monitor);

// A running X11 session: the calls below do something.
bool available();
std::optional<Landing> landing(std::uintptr_t window);
// The index a window manager knows the monitor by (its Xinerama screen), matched by its area.
std::optional<int> monitorIndex(const Rect& monitor);
// Before the window is mapped: the monitor it is to fill, so the window manager finds it there
// when it first manages the window.
void presetFullscreenMonitor(std::uintptr_t window, int monitor);
// After mapping: asks the window manager to make it full screen (on that monitor, when given)
// or to drop the full-screen state.
void requestFullscreen(std::uintptr_t window, bool on, std::optional<int> monitor);
// Moves and sizes it, as any client may ask of its window manager.
void moveTo(std::uintptr_t window, const Rect& area);
// Each of `ours` lies wholly under mapped windows of other programs (a screen locker's), so
// taking ours away shows nothing of the desktop.
// `alsoOurs` are windows of ours that cover nothing of theirs (the backdrop).
bool coveredByOthers(const std::vector<std::uintptr_t>& ours,
                     const std::vector<std::uintptr_t>& alsoOurs = {});

// A black window over the whole screen, however it grows (under a compositing manager: as far
// beyond the screen as a large monitor added beside or below would reach, followed), passing
// clicks through, outside the window manager's care, kept just beneath the show window: a
// monitor added during the show is black from its first frame, before a window of its own can
// be put there, and where the show's windows part from their monitors while the screens change,
// it is black that shows. 0 outside X11.
std::uintptr_t createBackdrop();
// Puts it right beneath `window`'s frame, at its size; false while that is not mapped yet.
bool stackBelow(std::uintptr_t backdrop, std::uintptr_t window);
void destroy(std::uintptr_t window);
// Whether the server tells us of every window that is stacked, mapped or moved at the top of
// the desktop (off: as before it was asked), so that the backdrop is put back only when some
// window went over it.
void watchStacking(bool on);
// Whether `xcbEvent` (an xcb_generic_event_t of Qt's connection) is such a change.
bool stackingChanged(const void* xcbEvent);
// Whether `xcbEvent` tells of `window` moved, resized, mapped, unmapped, reparented or its
// window-manager state changed: what can take it from where it was put.
bool placementChanged(const void* xcbEvent, std::uintptr_t window);

} // namespace X11Windows
