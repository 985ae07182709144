// SPDX-License-Identifier: GPL-2.0-or-later
#include "DOSLogic.hpp"

#include <algorithm>
#include <cmath>

#include "DebugLog.hpp"
#include "MachineContext.hpp"
#include "PasswordHash.hpp"
#include "Paths.hpp"

namespace {

// Runs posted work at once, on whatever thread posts it. Used when the host gives no queue.
class ImmediateMainQueue final : public MainQueue {
  public:
    void post(std::function<void()> work) override { work(); }
    bool isMainThread() const override { return true; }
};

MainQueue& immediateQueue() {
    static ImmediateMainQueue q;
    return q;
}

} // namespace

DOSLogic::DOSLogic(DOSScreen& s, DOSKeyboard& k, DOSMouse& m, MachineServices services)
    : screen_(s), keyboard_(k), mouse_(m), clock_(services.clock ? *services.clock : Clock::system()),
      mainQueue_(services.mainQueue ? *services.mainQueue : immediateQueue()),
      random_(services.seed ? *services.seed : RandomSource::freshSeed()),
      config_(services.supportDir ? *services.supportDir : Paths::applicationSupport(),
              rosterOf(services.entries)),
      sound_(clock_) {
    keyboard_.setAbortFlag(&shouldStop_);
    mouse_.setOnInput([&keyboard = keyboard_] { keyboard.signalInput(); });
    entries_ = std::move(services.entries);
    guests_ = rosterOf(entries_);
    settings_.autoGuestLevels = runSettings_.autoGuestLevels = AutoGuests::defaultLevels(guests_);
    guestContext_ = std::make_unique<MachineContext>(*this);
    // The shell is the first row: the worker runs it, the ghost writer runs its commands.
    shell_ = std::make_unique<DOSShell>(*this);
    entries_.insert(entries_.begin(), shell_->entry());
}

DOSLogic::~DOSLogic() {
    shouldStop_ = true;
    if (autoMode_) autoMode_->setActive(false);
    delayInterrupted_ = true;
    wakeSleepers();
    keyboard_.wakeWaiters();
    if (worker_.joinable()) worker_.join();
    keyboard_.setAbortFlag(nullptr);
    mouse_.setOnInput(nullptr);
}

void DOSLogic::setSoundVolume(int volume) {
    settings_.soundVolume = volume;
    sound_.applyVolume(static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f);
}

void DOSLogic::loadSettings() {
    config_.load(settings_);
    setSoundVolume(settings_.soundVolume);
}

void DOSLogic::setExitPassword(const std::string& plain) {
    // Even text that looks like a stored form is what the user chose to type.
    settings_.exitPassword =
        plain.empty() ? std::string() : PasswordHash::hash(PasswordHash::typedForm(plain));
}

void DOSLogic::newGhostWriter() {
    autoMode_ = std::make_shared<AutoMode>(*guestContext_);
}

bool DOSLogic::playable(SoundEffect effect) const {
    return runSettings_.playable(effect);
}

void DOSLogic::useSoundOf(SoundSystem system) {
    sound_.muted = !runSettings_.systemSoundOn(system);
}

std::string DOSLogic::logPath() const {
    return (config_.folder() / "pelm.log").string();
}

void DOSLogic::wakeSleepers() {
    { std::lock_guard g(sleepLock_); }
    sleepCv_.notify_all();
}

bool DOSLogic::sleepMs(double ms) {
    if (!(ms > 0)) return !shouldStop_;
    ms = std::min(ms, 1e9);
    std::unique_lock lk(sleepLock_);
    const auto deadline = clock_.now() + msToNanos(ms);
    return !clock_.waitUntil(lk, sleepCv_, deadline, [this] { return shouldStop_.load(); });
}

double DOSLogic::guestScale() const {
    return runSettings_.guestScale();
}

void DOSLogic::joinWorker() {
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void DOSLogic::startFresh() {
    debugLog("DOSLogic.startFresh() called");
    // A stop whose end has not come yet ends now, never in the middle of the new run.
    if (pendingStop_) finishStop(pendingStop_);
    if (isRunning_) {
        stop();
        clock_.sleepFor(msToNanos(300));
    }
    // Two workers never run at once: the previous one is told to stop and waited for.
    if (worker_.joinable()) {
        shouldStop_ = true;
        wakeSleepers();
        keyboard_.wakeWaiters();
        joinWorker();
    }
    isRunning_ = true;
    shouldStop_ = false;
    delayInterrupted_ = false;
    shell_->setCurrentDir("C:\\");
    keyboard_.flush();
    fs_.reset();
    loadSettings();
    // The worker's own copy: from here on the main thread's edits wait for the next start.
    runSettings_ = settings_;
    useSoundOf(SoundSystem::dos);
    debugLog("Config loaded: sound=" + std::string(runSettings_.soundEnabled ? "true" : "false") +
             ", autoDelay=" + std::to_string(runSettings_.autoDelay) +
             ", autoTypeStart=" + std::to_string(runSettings_.autoTypeStart));
    newGhostWriter();
    workerAlive_ = true;
    worker_ = std::jthread([this] {
        const int live = ++liveWorkers_;
        for (int seen = maxLiveWorkers_; live > seen && !maxLiveWorkers_.compare_exchange_weak(seen, live);) {
        }
        runEntry(DOSShell::entryName, {});
        --liveWorkers_;
        std::function<void()> ended;
        {
            std::lock_guard g(workerEndLock_);
            workerAlive_ = false;
            ended = std::move(workerEnded_);
            workerEnded_ = nullptr;
        }
        workerEndCv_.notify_all();
        if (ended) mainQueue_.post(std::move(ended));
    });
}

void DOSLogic::stop(const PostAfter& after) {
    debugLog("DOSLogic.stop() called");
    const std::uint64_t ticket = ++stops_;
    pendingStop_ = ticket;
    std::weak_ptr<char> alive = alive_;
    auto finish = [this, alive, ticket] {
        if (alive.lock()) finishStop(ticket);
    };
    // Asked for before the worker is told to go, so its end is never missed.
    bool workerLives = false;
    if (after) {
        std::lock_guard g(workerEndLock_);
        workerLives = workerAlive_;
        if (workerLives) workerEnded_ = finish;
    }
    shouldStop_ = true;
    if (autoMode_) autoMode_->setActive(false);
    delayInterrupted_ = true;
    wakeSleepers();
    keyboard_.inject(DOSKey::escape());
    // Time for a worker blocked in a key wait to wake on the Escape and leave its loops.
    constexpr double kWorkerEndSeconds = 0.2;
    if (after) {
        if (workerLives)
            after(kWorkerEndSeconds, std::move(finish));
        else
            finishStop(ticket);
        return;
    }
    const Clock::Nanos wait = msToNanos(kWorkerEndSeconds * 1000);
    if (workerAlive_ && worker_.get_id() != std::this_thread::get_id()) {
        std::unique_lock lk(workerEndLock_);
        clock_.waitUntil(lk, workerEndCv_, clock_.now() + wait, [this] { return !workerAlive_.load(); });
    } else {
        // No worker of ours to wait for (the caller runs the machine itself): the plain pause.
        clock_.sleepFor(wait);
    }
    finishStop(ticket);
}

void DOSLogic::finishStop(std::uint64_t ticket) {
    if (!pendingStop_.compare_exchange_strong(ticket, 0)) return;
    {
        std::lock_guard g(workerEndLock_);
        workerEnded_ = nullptr;
    }
    keyboard_.flush();
    isRunning_ = false;
    debugLog("DOSLogic.stop() done");
}

void DOSLogic::mydelay(int ms) {
    const long long t = runSettings_.delayMs(ms);
    if (t == 0 || delayInterrupted_) return;
    if (!ghostActive()) {
        sleepMs(static_cast<double>(t));
        return;
    }
    long long remaining = t;
    while (remaining > 0) {
        const long long slice = std::min<long long>(remaining, 50);
        if (!sleepMs(static_cast<double>(slice))) return;
        remaining -= slice;
        if (keyboard_.keypressed()) {
            debugLog("mydelay: INTERRUPTED by keypress after " + std::to_string(t - remaining) + "ms of " +
                     std::to_string(t) + "ms");
            delayInterrupted_ = true;
            return;
        }
    }
}

void DOSLogic::framePause(int ms) {
    const Clock::Nanos before = clock_.now();
    mydelay(ms);
    if (clock_.now() == before) sleepMs(1);
}
