// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The show window's behaviour: keys into the keyboard queue with the held arrows, and, while a
// graphical guest has the mouse, pointer buttons and movement into the mouse queue. The window
// system adapter feeds it events and its focus and visibility; it runs on the main thread only.
#include "Clock.hpp"
#include "DOSKeyboard.hpp"
#include "DOSMouse.hpp"
#include "HostPorts.hpp"

class DOSView;

struct WindowKeyEvent {
    HostKeyEvent key;
    bool command = false;  // the Super (logo) modifier, the desktop's own shortcuts
    bool isRepeat = false; // made by the keyboard's auto-repeat
};

enum class WindowMouseEvent {
    leftDown,
    leftUp,
    rightDown,
    rightUp,
    otherDown,
    otherUp,
    scrollWheel,
    moved,
    leftDragged,
    rightDragged,
    otherDragged,
    other,
};

class DOSWindow {
  public:
    // The fallback size when the desktop reports no screen.
    static constexpr int kFallbackWidth = 1920;
    static constexpr int kFallbackHeight = 1080;

    DOSWindow(DOSKeyboard& keyboard, DOSMouse& mouse, PointerGrab& pointer, Clock& machineClock);
    DOSWindow(const DOSWindow&) = delete;
    DOSWindow& operator=(const DOSWindow&) = delete;

    DOSKeyboard& keyboard;
    DOSMouse& mouse;
    bool mouseCaptureAllowed = false;
    bool mouseCaptured() const { return mouseCaptured_; }

    void setContentView(DOSView* view) { contentView_ = view; }
    DOSView* contentView() const { return contentView_; }
    // Reported by the window system when the window is mapped or unmapped.
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    bool hasKeyFocus() const { return hasKeyFocus_; }

    bool canBecomeKey() const { return true; }
    bool canBecomeMain() const { return true; }
    void becomeKey();
    void resignKey();
    void syncMouseCapture();

    // True when the event was consumed; false sends it the window system's normal way.
    bool sendEvent(WindowMouseEvent type, double dx = 0, double dy = 0);
    void keyDown(const WindowKeyEvent& event);
    void keyUp(HostKey key, bool isRepeat);
    // The window is hidden and shown, never closed.
    void close() {}

    // Lets go of every arrow held (focus lost, show ended): a guest never sees a key stuck down.
    void releaseHeldArrows();

  private:
    PointerGrab& pointer_;
    Clock& clock_;
    DOSView* contentView_ = nullptr;
    bool mouseCaptured_ = false;
    bool hasKeyFocus_ = false;
    bool visible_ = false;
};
