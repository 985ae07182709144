// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "PasswordHash.hpp"

namespace {

// The shell seen through the guests' interface.
class ShellGuestContext final : public GuestContext {
  public:
    explicit ShellGuestContext(DOSLogic& logic) : logic_(logic) {}

    DOSScreen& screen() override { return logic_.screen; }
    DOSKeyboard& keyboard() override { return logic_.keyboard; }
    DOSMouse& mouse() override { return logic_.mouse; }
    DOSSound& sound() override { return logic_.sound; }
    Clock& clock() override { return logic_.clock(); }
    RandomSource& random() override { return logic_.random(); }
    const VornFilesystem& drive() override { return logic_.fs; }
    // The worker's copy, which the shell's own toggles (WARP, SOUND ...) change.
    const MachineSettings& settings() override { return logic_.runSettings; }

    bool stopping() const override { return logic_.shouldStop.load(); }
    void requestStop() override { logic_.shouldStop = true; }

    bool ghostActive() override { return logic_.ghostActive(); }
    void setGhostActive(bool active) override {
        if (logic_.autoMode) logic_.autoMode->active = active;
    }
    void typeSlow(std::string_view text, bool errors) override {
        // The shell makes a ghost writer at every start; a bare shell gets a typist of its own.
        if (logic_.autoMode) return logic_.autoMode->typeslow(text, errors);
        if (!typist_) typist_ = std::make_unique<AutoMode>(logic_.screen, logic_.keyboard, logic_);
        typist_->typeslow(text, errors);
    }
    std::atomic<bool>& delayInterrupted() override { return logic_.delayInterrupted; }

    void mydelay(int ms) override { logic_.mydelay(ms); }
    void framePause(int ms) override { logic_.framePause(ms); }
    bool sleepMs(double ms) override { return logic_.sleepMs(ms); }
    void useSoundOf(SoundSystem system) override { logic_.useSoundOf(system); }
    std::optional<double> idleGiveUp() override { return logic_.idleGiveUp(); }
    std::string readLineInput(const std::string& onIdle, bool masked) override {
        return logic_.readLineInput(onIdle, masked);
    }
    void dosTone(double frequency, int durationMs) override { logic_.dosTone(frequency, durationMs); }

    bool runBiosPost() override { return logic_.runBiosPost(); }
    bool bootDOSOnce() override { return logic_.bootDOSOnce(); }
    bool exitPasswordAccepted() override { return logic_.exitPasswordAccepted(); }
    bool exitPasswordMatches(std::string_view typed) override {
        return logic_.runSettings.exitPassword.empty() ||
               PasswordHash::verify(typed, logic_.runSettings.exitPassword);
    }
    void doExit() override { logic_.doExit(); }
    void printDOSBanner() override { logic_.cmdVer(); }
    void requestActivation() override { logic_.requestActivation(); }
    std::vector<std::string> bootWords() override {
        std::vector<std::string> words;
        for (const GuestDescriptor& guest : logic_.guests())
            words.insert(words.end(), guest.bootWords.begin(), guest.bootWords.end());
        return words;
    }

  private:
    DOSLogic& logic_;
    std::unique_ptr<AutoMode> typist_;
};

} // namespace

GuestContext& DOSLogic::guestContext() {
    if (!guestContext_) guestContext_ = std::make_unique<ShellGuestContext>(*this);
    return *guestContext_;
}

void DOSLogic::requestActivation() {
    // Nobody waits for it; the host's handler is read on the main thread.
    std::weak_ptr<bool> alive = exitToken_;
    mainQueue().post([this, alive] {
        if (alive.lock() && onActivateRequest) onActivateRequest();
    });
}

GuestEnd DOSLogic::runEntry(std::string_view name, const Params& params) {
    for (const GuestEntry& entry : entries_)
        if (entry.name == name) return entry.enter(guestContext(), params);
    debugLog("runEntry: no entry " + std::string(name));
    return GuestEnd::stopped;
}

GuestEnd DOSLogic::runEntry(const GuestDescriptor& guest, const Params& params) {
    for (const GuestEntry& entry : entries_)
        if (entry.guest && entry.guest->id == guest.id) return entry.enter(guestContext(), params);
    debugLog("runEntry: no entry of the guest " + guest.id);
    return GuestEnd::stopped;
}

const GuestDescriptor* DOSLogic::guestOfProgram(std::string_view verb) const {
    for (const GuestDescriptor& guest : guests_)
        if (std::find(guest.programNames.begin(), guest.programNames.end(), verb) != guest.programNames.end())
            return &guest;
    return nullptr;
}

const GuestDescriptor* DOSLogic::startupMenuGuest() const {
    for (const GuestDescriptor& guest : guests_)
        if (guest.startupMenuChoice) return &guest;
    return nullptr;
}

namespace {
// What follows a guest's end at the prompt: the restart or the banner.
void afterGuest(DOSLogic& logic, GuestEnd end) {
    if (logic.shouldStop) return;
    switch (end) {
    case GuestEnd::stopped:
    case GuestEnd::returned:
        break;
    case GuestEnd::takeover:
        // The key stays for the prompt and stops the ghost writer too.
        logic.delayInterrupted = true;
        logic.cmdVer();
        break;
    case GuestEnd::banner:
    case GuestEnd::dosPrompt:
        logic.cmdVer();
        break;
    case GuestEnd::restartPC:
        logic.cmdBootDOS();
        break;
    }
}
} // namespace

void DOSLogic::enterGuest(std::string_view name, const Params& params) {
    afterGuest(*this, runEntry(name, params));
}

void DOSLogic::enterGuest(const GuestDescriptor& guest, const Params& params) {
    afterGuest(*this, runEntry(guest, params));
}

// An entry's parameters as words; the programs' bool modes travel as "AUTO".
namespace {
Params autoWord(bool autoMode) {
    return autoMode ? Params{"AUTO"} : Params{};
}
} // namespace

void DOSLogic::cmdDefrag(bool autoMode) {
    enterGuest("defrag", autoWord(autoMode));
}
void DOSLogic::cmdRazuDevaders(const Params& params) {
    enterGuest("razudevaders", params);
}
void DOSLogic::cmdRidevore(const Params& params) {
    enterGuest("ridevore", params);
}
void DOSLogic::runTurboPascalDemo() {
    enterGuest("turbopascal", {});
}
void DOSLogic::cmdPentagon(bool autoMode) {
    enterGuest("zurazede", autoWord(autoMode));
}
void DOSLogic::cmdLandmark(bool autoMode) {
    enterGuest("divuvovu", autoWord(autoMode));
}
void DOSLogic::cmdDidivivo() {
    enterGuest("didivivo", {});
}
