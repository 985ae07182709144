// SPDX-License-Identifier: GPL-2.0-or-later
#include "XscreensaverHeartbeat.hpp"

#include <QProcess>
#include <QStandardPaths>

#include "DebugLog.hpp"
#include "SessionScreenLocker.hpp"

// Keeps xscreensaver from blanking by running its command-line tool as child processes on a timer.
// Each beat is a chain of two commands: the first asks for the state, and only an inactive answer
// leads to the second, which reports activity. Results arrive through Qt signals, so holding_ may
// have changed in between and is checked again, while beating_ spans the chain and keeps beats
// from overlapping.
XscreensaverHeartbeat::XscreensaverHeartbeat()
    : program_(QStandardPaths::findExecutable(QStringLiteral("xscreensaver-command"))) {
    timer_.setInterval(kBeatSeconds * 1000);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { beat(); });
}

XscreensaverHeartbeat::~XscreensaverHeartbeat() = default;

bool XscreensaverHeartbeat::hold(bool on) {
    if (program_.isEmpty()) return false;
    // Repeating the current state neither restarts the timer nor sends an extra beat.
    if (on == holding_) return true;
    holding_ = on;
    if (!on) {
        timer_.stop();
        return true;
    }
    timer_.start();
    // The timer first fires after a full interval, so the first beat is sent by hand.
    beat();
    return true;
}

void XscreensaverHeartbeat::beat() {
    if (!holding_ || beating_) return;
    beating_ = true;
    run({QStringLiteral("-time")}, [this](bool ok, const QByteArray& output) {
        // Not running (it prints nothing and fails), or blanked or locked: left as it is.
        if (!ok || !holding_ ||
            SessionScreenLocker::xscreensaverState(output.toStdString()) != LockerState::inactive) {
            beating_ = false;
            return;
        }
        // beating_ stays set until this second command reports back.
        run({QStringLiteral("-deactivate")}, [this](bool deactivated, const QByteArray&) {
            beating_ = false;
            if (deactivated && !saidHeld_)
                debugLog("xscreensaver held: told every 20 s that the user is there");
            saidHeld_ = saidHeld_ || deactivated;
        });
    });
}

void XscreensaverHeartbeat::run(const QStringList& arguments,
                                std::function<void(bool ok, const QByteArray& output)> done) {
    auto* process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both handlers below share one callback, and whichever signal comes first empties it, so
    // `done` runs once at most.
    auto shared = std::make_shared<std::function<void(bool, const QByteArray&)>>(std::move(done));
    auto once = [shared](bool ok, const QByteArray& out) {
        if (!*shared) return;
        auto f = std::move(*shared);
        *shared = nullptr;
        f(ok, out);
    };
    QObject::connect(process, &QProcess::finished, this,
                     [process, once](int code, QProcess::ExitStatus status) {
                         once(status == QProcess::NormalExit && code == 0, process->readAllStandardOutput());
                         process->deleteLater();
                     });
    // A process that fails to start sends no finished signal, so it is answered here; other errors
    // are left to the finished handler.
    QObject::connect(process, &QProcess::errorOccurred, this, [process, once](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        once(false, {});
        process->deleteLater();
    });
    // Killing a hung command makes it finish as a crash, which reports false and lets beating_
    // clear; otherwise later beats would all be skipped. With the process as context, the timer
    // lapses if it is deleted first.
    QTimer::singleShot(kCommandTimeoutMilliseconds, process, [process] { process->kill(); });
    process->start(program_, arguments);
}
