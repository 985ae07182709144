// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The show window on the desktop: frameless, on top, covering the primary screen. It hands keys,
// focus, visibility and (while a guest has the mouse) pointer input to the core DOSWindow, holds
// the keyboard while a show runs and pins the pointer to its centre while captured.
#include <functional>

#include <QTimer>
#include <QWidget>

#include "DOSView.hpp"
#include "DOSWindow.hpp"
#include "HostPorts.hpp"
#include "QtWindowPlacement.hpp"

class QtDOSView;
class WaylandShortcutsInhibit;

class QtDOSWindow final : public QWidget, public PointerGrab {
  public:
    QtDOSWindow(DOSWindow& window, DOSView& view);
    ~QtDOSWindow() override;

    QtDOSView* view() const { return view_; }

    void orderFront();
    void orderOut();
    // Holds or frees the keyboard (an X11 grab). A grab the server refuses (another program
    // holds the keyboard) is retried for as long as the show wants it.
    void holdKeyboard(bool hold);
    bool keyboardGrabbed() const { return keyboardGrabbed_; }
    // Runs when a grab refused before holds.
    void setOnKeyboardGrabbed(std::function<void()> grabbed) { onGrabbed_ = std::move(grabbed); }
    // A desktop that grants no keyboard grab (Wayland, XWayland under it): there the show asks
    // for the desktop's shortcuts instead, and holds the keyboard while it has the focus.
    static bool desktopWithoutGrabs();
    void setShortcutsInhibit(WaylandShortcutsInhibit* inhibit) { inhibit_ = inhibit; }
    // Runs, on such a desktop, when the show lost the keyboard or the front without EXIT.
    void setOnShowLost(std::function<void(const std::string& why)> lost) { onLost_ = std::move(lost); }
    // The compositor answered the inhibit request of one of our windows.
    void inhibitAnswered(QWindow* window);
    // The compositor gave or took the keyboard focus of one of our windows.
    void keyboardFocus(QWindow* window, bool has);
    // The Super key went down in one of our windows while it had the keyboard.
    void superKey(QWindow* window);
    // The seat got a keyboard, or lost its last one.
    void seatKeyboard(bool has);
    // Blank: the picture hidden, the window black.
    void setBlank(bool blank);
    // The window accepts a close only while the application terminates.
    void allowClose() { closeAllowed_ = true; }

    void capture() override;
    void release() override;

    // The desktop key of a Qt key, and the text of the key without Control.
    static HostKey hostKeyOf(int qtKey);
    static WindowKeyEvent keyEventOf(const QKeyEvent& event);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Black wherever the view does not cover it (all of it while blank).
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    bool tryKeyboardGrab();
    QPoint centre() const;
    void placeOnPrimaryScreen();
    void followPrimaryScreen();
    // Another window took the focus during a show: take it and the keyboard back.
    void reclaimFocus();
    // Without grabs: the focus came or went while the show wants the keyboard.
    void focusCameWithoutGrabs();
    void focusWentWithoutGrabs();
    void checkFocusLost();
    void updateHeldWithoutGrabs();
    // The keyboard focus as the compositor says, where it is told; Qt's activation otherwise.
    bool focused() const { return surfaceFocusKnown_ ? surfaceFocus_ : active_; }

    DOSWindow& window_;
    QtDOSView* view_;
    QTimer grabRetry_;
    int grabAttempts_ = 0;
    bool keyboardHeld_ = false;    // the show wants the keyboard
    bool keyboardGrabbed_ = false; // and has it
    std::function<void()> onGrabbed_;
    bool active_ = false;
    bool closeAllowed_ = false;
    QMetaObject::Connection screenWatch_;
    // Without grabs.
    const bool noGrabs_;
    const bool waylandPlatform_;
    WaylandShortcutsInhibit* inhibit_ = nullptr;
    std::function<void(const std::string&)> onLost_;
    QTimer frontCheck_;         // the show must have the focus this soon after it was shown
    QTimer answerWait_;         // the compositor's answer to the inhibit request
    QTimer focusLostCheck_;     // a focus moving between our own windows is not lost
    QTimer keyboardBack_;       // a keyboard come back brings the show its focus this soon
    bool keyboardGone_ = false; // the seat lost its keyboard since the show had the focus
    bool inhibitAnswered_ = false;
    bool questionOpen_ = false; // the desktop asks the user about the inhibit, over the show
    bool orderingOut_ = false;
    bool surfaceFocusKnown_ = false;
    bool surfaceFocus_ = false;
    QWindow* coverFocus_ = nullptr; // one of our covers has the keyboard focus
    QtWindowPlacement placement_{*this, "show window"};
};
