// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// xscreensaver takes no hold on D-Bus and watches input itself, so the X server's screen-saver
// suspension does not reach it: while held, it is told every kBeatSeconds that the user is
// there (`xscreensaver-command -deactivate`, as video players do), but only while it says it
// is not blanked, so a screen it has blanked or locked stays so. Nothing here waits: the
// commands run asynchronously, and nothing runs where xscreensaver is not installed.
#include <functional>
#include <memory>

#include <QObject>
#include <QTimer>

class XscreensaverHeartbeat final : public QObject {
  public:
    // Below xscreensaver's shortest timeout of one minute.
    static constexpr int kBeatSeconds = 20;
    static constexpr int kCommandTimeoutMilliseconds = 5000;

    XscreensaverHeartbeat();
    ~XscreensaverHeartbeat() override;
    // True where xscreensaver's command is there to hold it.
    bool hold(bool on);

  private:
    void beat();
    void run(const QStringList& arguments, std::function<void(bool ok, const QByteArray& output)> done);

    QString program_;
    QTimer timer_;
    bool holding_ = false;
    bool beating_ = false; // a beat's commands are still running
    bool saidHeld_ = false;
};
