// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// On a Wayland desktop no window can grab the keyboard; a window may only ask the compositor to
// hand it the desktop's own shortcuts (Super, Alt+Tab, ...) while it has the focus
// (keyboard-shortcuts-inhibit). The compositor may ask the user first (GNOME, once per
// application) or refuse without a word. Over Qt's own connection, main thread only.
#include <functional>
#include <map>
#include <memory>

class QWindow;
struct wl_surface;

class WaylandShortcutsInhibit final {
  public:
    enum class Answer {
        none,    // not asked for this window (or it has no surface now)
        waiting, // asked, the compositor has not said yet
        active,  // the shortcuts come to the window while it has the focus
        inactive // the compositor took them back (or never gave them)
    };

    // Unavailable outside Qt's wayland platform and where the compositor lacks the protocol.
    WaylandShortcutsInhibit();
    ~WaylandShortcutsInhibit();
    WaylandShortcutsInhibit(const WaylandShortcutsInhibit&) = delete;
    WaylandShortcutsInhibit& operator=(const WaylandShortcutsInhibit&) = delete;

    bool available() const;
    // Whether the seat has a keyboard at all: its last one can go (unplugged, or a wireless one
    // asleep), and with it every window's keyboard focus, though nobody else got it.
    bool keyboardOnSeat() const;
    // Runs when the seat gets a keyboard or loses its last one.
    void setOnSeatKeyboard(std::function<void(bool has)> onChange) { onSeatKeyboard_ = std::move(onChange); }
    // Asks for the window's current surface; asking again for the same surface does nothing.
    void inhibit(QWindow* window);
    // Follows the window's keyboard focus without asking (GNOME asks the user once per request).
    void watch(QWindow* window);
    // Before the window is hidden or deleted: its surface goes with it.
    void release(QWindow* window);
    Answer answer(QWindow* window) const;
    // Runs whenever the compositor answers for a window.
    void setOnAnswer(std::function<void(QWindow*, Answer)> onAnswer) { onAnswer_ = std::move(onAnswer); }
    // The keyboard focus itself, as the compositor gives and takes it for the windows asked
    // for: Qt follows the window's activated state instead, which GNOME Shell keeps while its
    // overview or a dialog holds the keyboard.
    void setOnKeyboardFocus(std::function<void(QWindow*, bool has)> onFocus) {
        onFocus_ = std::move(onFocus);
    }
    // The Super (logo) key went down in one of those windows. Where the shortcuts are not
    // inhibited it belongs to the desktop (GNOME opens its overview on it), and the window sees
    // only the change of modifiers.
    void setOnSuperKey(std::function<void(QWindow*)> onSuper) { onSuper_ = std::move(onSuper); }

    struct Wayland;
    struct Request;

    void focusChanged(wl_surface* surface, bool has);
    void superDown();
    void seatKeyboardChanged(bool has);
    void follow(QWindow* window, bool ask);

  private:
    std::unique_ptr<Wayland> wayland_;
    std::map<QWindow*, std::unique_ptr<Request>> requests_;
    std::function<void(QWindow*, Answer)> onAnswer_;
    std::function<void(QWindow*, bool)> onFocus_;
    std::function<void(QWindow*)> onSuper_;
    std::function<void(bool)> onSeatKeyboard_;
    wl_surface* focus_ = nullptr;
};
