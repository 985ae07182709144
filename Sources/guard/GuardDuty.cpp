// SPDX-License-Identifier: GPL-2.0-or-later
#include "GuardDuty.hpp"

#include "DebugLog.hpp"
#include "ScreenLock.hpp"

using Event = GuardProtocol::Reader::Event;

// Drives the guard from its stream: received and endOfStream turn bytes and the end into events
// for handle. Orders from the expected parent get the display settings noted and the ready line
// sent; a clean end, a refusal or a stream without orders finishes at once. When the application
// is gone, the lock and the display's settings are handled independently, and the finish port is
// called once both have reported or the time limit has passed.
GuardDuty::GuardDuty(Ports ports) : ports_(std::move(ports)) {}

GuardDuty::~GuardDuty() {
    *alive_ = false;
}

void GuardDuty::received(std::string_view bytes) {
    for (Event event : reader_.feed(bytes))
        handle(event);
}

void GuardDuty::endOfStream() {
    handle(reader_.endOfStream());
}

void GuardDuty::handle(Event event) {
    // One feed can yield several events, such as orders followed by a clean end, so those after
    // the finish are dropped here.
    if (finished_) return;
    switch (event) {
    case Event::orders:
        // Orders only from the process that started us, over the socket it gave us.
        if (reader_.orders().appPid != ports_.parentPid) {
            debugLog("Show guard: orders for PID " + std::to_string(reader_.orders().appPid) +
                     " came from PID " + std::to_string(ports_.parentPid) + ": refused");
            finishOnce();
            return;
        }
        // Noted before the ready line goes out, so that the application hears it once the settings
        // from before the show are held.
        ports_.display.remember();
        ports_.reply(GuardProtocol::kReady);
        return;
    case Event::refused:
        debugLog("Show guard: orders refused (" + reader_.problem() + ")");
        finishOnce();
        return;
    case Event::cleanEnd:
    case Event::noShow:
        finishOnce();
        return;
    case Event::appGone:
        appGone();
        return;
    }
}

void GuardDuty::appGone() {
    const GuardProtocol::Orders& orders = reader_.orders();
    const std::string what = "Pelmora (PID " + std::to_string(orders.appPid) +
                             ") ended during a show without a clean end" +
                             (reader_.garbled() ? " (it had sent bytes that are not ours)" : "");
    // The callbacks below can run after this object is destroyed. The weak pointer expires with
    // alive_, so they return before touching a member.
    std::weak_ptr<bool> alive = alive_;
    // The lock first: nothing else may keep the desktop open a moment longer.
    if (orders.lock) {
        debugLog("Show guard: " + what + ": locking the screen");
        lock_ = ScreenLockSequence::start(ports_.locker.lockPaths(), ports_.timers,
                                          [this, alive](std::optional<std::string> lockedBy) {
                                              if (alive.expired()) return;
                                              debugLog(lockedBy ? "Show guard: screen locked by " + *lockedBy
                                                                : "Show guard: no locker of this session "
                                                                  "locked the screen");
                                              // Set whether or not a locker succeeded: a failed
                                              // lock must not hold the guard until the time limit.
                                              lockDone_ = true;
                                              maybeFinish();
                                          });
    } else {
        debugLog("Show guard: " + what +
                 "; lock on EXIT is off and no EXIT password is set: the screen "
                 "is not locked");
        // With no lock to wait for, the display's answer alone can finish the guard.
        lockDone_ = true;
    }
    // Bounds the wait for a locker or display that does not answer. If both answer earlier,
    // finished_ turns this into a no-op.
    ports_.timers.postAfter(kLongestSeconds, [this, alive] {
        if (alive.expired() || finished_) return;
        debugLog("Show guard: still waiting after " + std::to_string(static_cast<int>(kLongestSeconds)) +
                 " s: leaving");
        finishOnce();
    });
    std::string why;
    // Written before giveBack, whose callback may finish the guard at once. A failure is logged
    // and does not stop the display from getting its settings back.
    if (!GuardProtocol::writeMarker(orders.markerFolder, what + "\n", &why))
        debugLog("Show guard: the note for the next launch could not be written (" + why + ")");
    ports_.display.giveBack([this, alive](std::string done) {
        if (alive.expired()) return;
        debugLog("Show guard: " + done);
        displayDone_ = true;
        maybeFinish();
    });
}

void GuardDuty::maybeFinish() {
    if (lockDone_ && displayDone_) finishOnce();
}

void GuardDuty::finishOnce() {
    if (finished_) return;
    // Set before the port is called, so a call that comes back here returns early.
    finished_ = true;
    if (ports_.finish) ports_.finish();
}
