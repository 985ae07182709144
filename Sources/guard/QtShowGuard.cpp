// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtShowGuard.hpp"

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "DebugLog.hpp"

// Runs one current show guard from the Qt event loop. start spawns it and sends its orders; a
// socket notifier and a deadline timer then wait for its ready line, and the callback gets nothing
// on success or a reason on failure. release sends a watching guard the clean end and kills one
// that is not watching yet. Guards that are let go pass through retire into retired_, where a
// timer collects them without blocking.
struct QtShowGuard::Running {
    // Declared before the notifier and so destroyed after it: the descriptor stays open for as
    // long as the notifier uses it.
    std::unique_ptr<GuardProcess> process;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;
    // Emptied when the answer is given; readable tells by this whether the guard ended before or
    // after it.
    std::function<void(std::optional<std::string>)> ready;
    std::string received;
    bool watching = false;
};

namespace {
std::string besideThisProgram() {
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/") +
            QString::fromLatin1(QtShowGuard::kExecutableName))
        .toStdString();
}
} // namespace

QtShowGuard::QtShowGuard() : QtShowGuard(besideThisProgram()) {}

QtShowGuard::QtShowGuard(std::string executable)
    : executable_(std::move(executable)), reaper_(std::make_unique<QTimer>()) {
    reaper_->setInterval(kReapMilliseconds);
    QObject::connect(reaper_.get(), &QTimer::timeout, [this] { reapRetired(); });
}

QtShowGuard::~QtShowGuard() {
    reaper_.reset();
    // A guard that never said it watches guards no show; one that watches takes the closed
    // stream as the application gone mid-show, which it is.
    if (current_ && !current_->watching) current_->process->kill();
    // Destroying the process object closes the channel. This guard is not in retired_, so the wait
    // below is not for it.
    current_.reset();
    // At the application's end a guard told to go gets a moment to, and is collected, so that
    // none outlives the application.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Collects before looking at the clock, so guards that have already ended cost no delay; the
    // rest get about a second.
    for (;;) {
        std::erase_if(retired_, [](const std::unique_ptr<GuardProcess>& p) { return p->reap(); });
        if (retired_.empty() || std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void QtShowGuard::start(const GuardProtocol::Orders& orders,
                        std::function<void(std::optional<std::string>)> ready) {
    // A guard from an earlier show that watches gets the clean end here, so it does not take its
    // closed stream as the application gone.
    if (current_) release();
    const std::string text = GuardProtocol::encode(orders);
    // This and the next two failures answer before start returns, so the callback must be ready to
    // run inside the call.
    if (text.empty()) {
        ready("the settings folder's name cannot be sent to it");
        return;
    }
    std::string why;
    std::unique_ptr<GuardProcess> process = GuardProcess::spawn(executable_, &why);
    if (!process) {
        ready(why);
        return;
    }
    if (!process->send(text)) {
        process->kill();
        // No Running exists yet for retire to take apart, so the process goes to the list
        // directly.
        retired_.push_back(std::move(process));
        reaper_->start();
        ready("its orders could not be sent to it");
        return;
    }
    auto running = std::make_unique<Running>();
    running->process = std::move(process);
    running->ready = std::move(ready);
    running->notifier = std::make_unique<QSocketNotifier>(running->process->fd(), QSocketNotifier::Read);
    // Moving the unique_ptr into current_ does not move the object, so this pointer stays good for
    // the notifier and the timer, which the object owns.
    Running* raw = running.get();
    QObject::connect(running->notifier.get(), &QSocketNotifier::activated, [this, raw] { readable(*raw); });
    running->deadline = std::make_unique<QTimer>();
    running->deadline->setSingleShot(true);
    QObject::connect(running->deadline.get(), &QTimer::timeout, [this, raw] {
        raw->process->kill();
        answer(*raw,
               "it did not say within " + std::to_string(kStartMilliseconds / 1000) + " s that it watches");
    });
    running->deadline->start(kStartMilliseconds);
    current_ = std::move(running);
}

void QtShowGuard::readable(Running& running) {
    bool ended = false;
    // Reads until nothing is left, so an end that came right behind the ready line is seen in this
    // same call.
    for (;;) {
        const GuardProcess::Read r = running.process->read(running.received);
        if (r == GuardProcess::Read::data) continue;
        ended = r == GuardProcess::Read::end;
        break;
    }
    if (!running.watching) {
        const std::string_view ready = GuardProtocol::kReady;
        if (running.received.compare(0, ready.size(), ready) == 0) {
            running.watching = true;
            running.received.erase(0, ready.size());
            running.deadline->stop();
            if (!ended) {
                answer(running, std::nullopt);
                return;
            }
            // The ready line and the end came together: the guard watches nothing, and the code
            // below reports that as a failure to start.
            running.watching = false;
        } else if (running.received.size() >= ready.size() ||
                   ready.compare(0, running.received.size(), running.received) != 0) {
            // A beginning such as rea does not get here and waits for more. A wrong character, or
            // six without the whole line, does.
            running.process->kill();
            answer(running, "it answered what it should not");
            return;
        }
    }
    if (!ended) return;
    auto ready = std::move(running.ready);
    running.ready = nullptr;
    // Taken now, like the callback above, because retire destroys `running`.
    const pid_t pid = running.process->pid();
    if (current_.get() == &running) retire(std::move(current_));
    // With no callback left, the ready answer was given earlier, so the guard was lost during the
    // show and the log alone hears of it.
    if (!ready) {
        debugLog("The show guard (PID " + std::to_string(pid) +
                 ") ended during the show: this show is not guarded");
        return;
    }
    ready("it ended before it watched (the debug log may say why)");
}

void QtShowGuard::answer(Running& running, std::optional<std::string> failure) {
    // Moved out before retire destroys `running`, and emptied so that a later end does not answer
    // a second time.
    auto ready = std::move(running.ready);
    running.ready = nullptr;
    // A failure retires the guard before it is reported; on success it stays current.
    if (failure && current_.get() == &running) retire(std::move(current_));
    // Last: the answer may start or release a guard.
    if (ready) ready(std::move(failure));
}

void QtShowGuard::release() {
    if (!current_) return;
    std::unique_ptr<Running> running = std::move(current_);
    if (running->watching) {
        running->process->send(GuardProtocol::kCleanEnd);
    } else {
        // No show began behind it.
        running->process->kill();
    }
    running->ready = nullptr;
    retire(std::move(running));
}

void QtShowGuard::retire(std::unique_ptr<Running> running) {
    // The notifier must go before its descriptor is closed, or it would watch a number that may be
    // reused.
    running->notifier.reset();
    running->deadline.reset();
    // Closed after the clean-end line: the guard reads that line, then the end.
    running->process->closeChannel();
    retired_.push_back(std::move(running->process));
    // A guard that has already ended is collected at once; the timer starts if some are still
    // running.
    reapRetired();
    if (!retired_.empty()) reaper_->start();
}

void QtShowGuard::reapRetired() {
    // reap does not wait, so a guard still running stays in the list for the next tick.
    std::erase_if(retired_, [](const std::unique_ptr<GuardProcess>& p) { return p->reap(); });
    if (retired_.empty()) reaper_->stop();
}
