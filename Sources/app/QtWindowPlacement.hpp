// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Puts one of the show's windows full screen on its own monitor and keeps it there. The position
// and the monitor are set before the window is mapped, the full-screen request names the monitor,
// and then where the window manager put it is looked at: soon after it is shown, after every
// change of the screens, soon after the server tells of a change to the window (on X11) and
// every few seconds while it stands. A window found elsewhere, or no
// longer full screen, is put back. Outside X11 it only shows the window full screen.
#include <functional>
#include <string>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>

class QWidget;

class QtWindowPlacement final : public QObject, public QAbstractNativeEventFilter {
  public:
    // The checks after a show or a change, in milliseconds from it; then one every kSteadyMs.
    // The server's word of a move or a state change starts them again, so the steady checks
    // only catch what it did not tell.
    static constexpr int kCheckMs[] = {50, 150, 300, 600, 1000, 2000};
    static constexpr int kSteadyMs = 10000;

    // `role` names the window in the log: "show window", "cover".
    QtWindowPlacement(QWidget& window, std::string role);
    ~QtWindowPlacement() override;

    // Shows the window full screen on `screen` (again, when it stands already) and checks it.
    void showOn(QScreen* screen);
    // The screens changed: look again soon.
    void recheck();
    // The window is hidden: no more checks.
    void stop();
    // The last check found it full screen on its monitor (outside X11: once shown).
    bool inPlace() const { return inPlace_; }
    // Runs after every check that changed `inPlace`.
    void setOnChange(std::function<void()> changed) { onChange_ = std::move(changed); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    void check();
    void watch(bool on);
    void scheduleNext();

    QWidget& window_;
    std::string role_;
    QPointer<QScreen> screen_;
    QTimer timer_;
    std::size_t step_ = 0;
    int mends_ = 0; // during this show, for the log
    bool inPlace_ = false;
    bool watching_ = false;
    std::function<void()> onChange_;
    void setInPlace(bool in);
};
