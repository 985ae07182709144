// SPDX-License-Identifier: GPL-2.0-or-later
#include "DOSWindow.hpp"

#include <chrono>

#include "DOSView.hpp"
#include "DebugLog.hpp"

namespace {

// Turns the window system's focus, key and pointer events into keyboard queue entries, held-arrow
// states and mouse input for the guest. Pointer events are consumed only while the pointer is
// captured, which syncMouseCapture decides from the guest's mouse, the permission flag, visibility
// and key focus. Focus changes call it themselves; setVisible and a write to mouseCaptureAllowed
// only store their value, so a caller has to sync afterwards.
std::optional<DOSExtendedKey> arrowOf(HostKey key) {
    switch (key) {
    case HostKey::left:
        return DOSExtendedKey::left;
    case HostKey::right:
        return DOSExtendedKey::right;
    case HostKey::down:
        return DOSExtendedKey::down;
    case HostKey::up:
        return DOSExtendedKey::up;
    default:
        return std::nullopt;
    }
}

} // namespace

DOSWindow::DOSWindow(DOSKeyboard& k, DOSMouse& m, PointerGrab& pointer, Clock& machineClock)
    : keyboard(k), mouse(m), pointer_(pointer), clock_(machineClock) {}

void DOSWindow::becomeKey() {
    hasKeyFocus_ = true;
    syncMouseCapture();
}

void DOSWindow::resignKey() {
    hasKeyFocus_ = false;
    // The key-up of an arrow held now goes to another window.
    releaseHeldArrows();
    syncMouseCapture();
}

void DOSWindow::releaseHeldArrows() {
    for (auto arrow : {DOSExtendedKey::left, DOSExtendedKey::right, DOSExtendedKey::down, DOSExtendedKey::up})
        keyboard.setHeld(arrow, false);
}

void DOSWindow::syncMouseCapture() {
    const bool enabled = mouse.enabled();
    bool captured;
    if (enabled && mouseCaptureAllowed && visible_) {
        // With capture possible, focus alone decides; equal flags mean the pointer is already in
        // the right state.
        if (hasKeyFocus_ == mouseCaptured_) return;
        if (hasKeyFocus_) {
            if (contentView_) {
                const auto aspect = mouse.aspect();
                const ViewRect r = contentView_->contentRect(aspect);
                // The width is in device pixels and the pointer moves in points, hence the scale:
                // a 1280 pixel wide picture at scale 2 gives 640 * 2 / 1280 = 1. An empty
                // rectangle would divide by zero.
                if (r.width > 0) mouse.setPixelsPerPoint(640.0 * contentView_->scale() / r.width);
            }
            captured = true;
        } else {
            captured = false;
        }
    } else {
        if (!mouseCaptured_) return;
        captured = false;
    }
    if (captured)
        pointer_.capture();
    else
        pointer_.release();
    mouseCaptured_ = captured;
    debugLog(captured ? "Mouse capture ON" : "Mouse capture OFF");
}

bool DOSWindow::sendEvent(WindowMouseEvent type, double dx, double dy) {
    if (!mouseCaptured_) return false;
    const double seconds = std::chrono::duration<double>(clock_.now()).count();
    switch (type) {
    case WindowMouseEvent::leftDown:
        mouse.addButton(true, seconds);
        return true;
    case WindowMouseEvent::leftUp:
        mouse.addButton(false, seconds);
        return true;
    // Swallowed without reaching the guest, so that the window system does not act on them during
    // capture.
    case WindowMouseEvent::rightDown:
    case WindowMouseEvent::rightUp:
    case WindowMouseEvent::otherDown:
    case WindowMouseEvent::otherUp:
    case WindowMouseEvent::scrollWheel:
        return true;
    case WindowMouseEvent::moved:
    case WindowMouseEvent::leftDragged:
    case WindowMouseEvent::rightDragged:
    case WindowMouseEvent::otherDragged:
        mouse.addMotion(dx, dy);
        return true;
    case WindowMouseEvent::other:
        return false;
    }
    return false;
}

void DOSWindow::keyDown(const WindowKeyEvent& event) {
    if (event.command) return;
    // A repeat still enters the queue below, but the arrow is already held from its first press.
    if (!event.isRepeat)
        if (auto arrow = arrowOf(event.key.key)) keyboard.setHeld(*arrow, true);
    keyboard.enqueue(event.key);
}

void DOSWindow::keyUp(HostKey key, bool isRepeat) {
    // X11 reports every auto-repeat as a release and a new press; the key is still down.
    if (isRepeat) return;
    if (auto arrow = arrowOf(key)) keyboard.setHeld(*arrow, false);
}
