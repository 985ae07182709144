// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "MachineContext.hpp"
#include "PasswordHash.hpp"

DOSScreen& MachineContext::screen() {
    return machine_.screen();
}
DOSKeyboard& MachineContext::keyboard() {
    return machine_.keyboard();
}
DOSMouse& MachineContext::mouse() {
    return machine_.mouse();
}
DOSSound& MachineContext::sound() {
    return machine_.sound();
}
Clock& MachineContext::clock() {
    return machine_.clock();
}
RandomSource& MachineContext::random() {
    return machine_.random();
}
const VornFilesystem& MachineContext::drive() {
    return machine_.fs();
}
const MachineSettings& MachineContext::settings() {
    return machine_.runSettings();
}
bool MachineContext::stopping() const {
    return machine_.shouldStop();
}
void MachineContext::requestStop() {
    machine_.requestStop();
}
bool MachineContext::ghostActive() {
    return machine_.ghostActive();
}
// Does nothing when the machine has no auto mode to mark.
void MachineContext::setGhostActive(bool active) {
    if (const auto ghost = machine_.autoMode()) ghost->setActive(active);
}
// The machine's own auto mode types when there is one. Otherwise this context makes a typist on
// first use and keeps it in typist_ for later calls.
void MachineContext::typeSlow(std::string_view text, bool errors) {
    if (const auto ghost = machine_.autoMode()) return ghost->typeslow(text, errors);
    if (!typist_) typist_ = std::make_unique<AutoMode>(*this);
    typist_->typeslow(text, errors);
}
std::atomic<bool>& MachineContext::delayInterrupted() {
    return machine_.delayInterrupted();
}
void MachineContext::mydelay(int ms) {
    machine_.mydelay(ms);
}
void MachineContext::framePause(int ms) {
    machine_.framePause(ms);
}
bool MachineContext::sleepMs(double ms) {
    return machine_.sleepMs(ms);
}
void MachineContext::useSoundOf(SoundSystem system) {
    machine_.useSoundOf(system);
}
std::optional<double> MachineContext::idleGiveUp() {
    return machine_.idleGiveUp();
}
std::string MachineContext::readLineInput(const std::string& onIdle, bool masked) {
    return machine_.readLineInput(onIdle, masked);
}
void MachineContext::dosTone(double frequency, int durationMs) {
    machine_.dosTone(frequency, durationMs);
}
bool MachineContext::runBiosPost() {
    return machine_.runBiosPost();
}
bool MachineContext::bootDOSOnce() {
    return machine_.bootDOSOnce();
}
bool MachineContext::exitPasswordAccepted() {
    return machine_.exitPasswordAccepted();
}
// Only compares and asks nothing, unlike exitPasswordAccepted. With no password stored, whatever
// was typed matches.
bool MachineContext::exitPasswordMatches(std::string_view typed) {
    const std::string& stored = machine_.runSettings().exitPassword;
    return stored.empty() || PasswordHash::verify(typed, stored);
}
void MachineContext::doExit() {
    machine_.doExit();
}
void MachineContext::printDOSBanner() {
    machine_.printDOSBanner();
}
void MachineContext::requestActivation() {
    machine_.requestActivation();
}
// Words come in roster order, then in each guest's own order; a word two guests share appears
// twice.
std::vector<std::string> MachineContext::bootWords() {
    std::vector<std::string> words;
    for (const GuestDescriptor& guest : machine_.guests())
        words.insert(words.end(), guest.bootWords.begin(), guest.bootWords.end());
    return words;
}
std::string MachineContext::prompt() {
    return machine_.shell().currentDir() + ">";
}
std::vector<int>& MachineContext::dosBag() {
    return machine_.autoDosBag();
}
const GuestRoster& MachineContext::guests() {
    return machine_.guests();
}
void MachineContext::enterGuest(const GuestDescriptor& guest, const Params& words) {
    machine_.enterGuest(guest, words);
}
// The pick must be set before cmdBootDOS, since the menu reads it during that call. Clearing it
// afterwards covers a boot that ended before the menu, which would otherwise leave the pick for a
// later start.
void MachineContext::restartPC(bool pickStartupGuest) {
    // The startup menu reads and clears the pick.
    if (pickStartupGuest) machine_.runSettings().autoPickWindows = true;
    machine_.cmdBootDOS();
    if (pickStartupGuest) machine_.runSettings().autoPickWindows = false;
}
// Hands the command to the shell's entry as words: verb DIR with the parameter /W becomes AUTO,
// DIR, /W. The result is dropped, so no banner or restart follows as it would after enterGuest.
void MachineContext::runCommand(const std::string& verb, const Params& params) {
    Params words = {"AUTO", verb};
    words.insert(words.end(), params.begin(), params.end());
    machine_.runEntry(DOSShell::entryName, words);
}

GuestContext& DOSLogic::guestContext() {
    return *guestContext_;
}

void DOSLogic::requestActivation() {
    // Nobody waits for it; the host's handler is read on the main thread.
    std::weak_ptr<bool> alive = exitToken_;
    // The posted call may run after this object is gone. The weak token is therefore tested first,
    // and the members behind this are touched only while it still locks.
    mainQueue().post([this, alive] {
        if (alive.lock() && onActivateRequest_) onActivateRequest_();
    });
}

// The first row with the name runs. An unknown name is logged and reported as stopped, after which
// afterGuest prints nothing.
GuestEnd DOSLogic::runEntry(std::string_view name, const Params& params) {
    for (const GuestEntry& entry : entries_)
        if (entry.name == name) return entry.enter(guestContext(), params);
    debugLog("runEntry: no entry " + std::string(name));
    return GuestEnd::stopped;
}

// Rows without a guest are skipped before their id is read. Matching goes by id, so the descriptor
// passed need not be the same object as the one in the table.
GuestEnd DOSLogic::runEntry(const GuestDescriptor& guest, const Params& params) {
    for (const GuestEntry& entry : entries_)
        if (entry.guest && entry.guest->id == guest.id) return entry.enter(guestContext(), params);
    debugLog("runEntry: no entry of the guest " + guest.id);
    return GuestEnd::stopped;
}

// The match is exact, including case. The result points into guests_ and holds only while that
// roster stays unchanged; null makes executeCommand report an unknown command.
const GuestDescriptor* DOSLogic::guestOfProgram(std::string_view verb) const {
    for (const GuestDescriptor& guest : guests_)
        if (std::find(guest.programNames.begin(), guest.programNames.end(), verb) != guest.programNames.end())
            return &guest;
    return nullptr;
}

// With several guests marked as a choice, the first in the roster wins.
const GuestDescriptor* DOSLogic::startupMenuGuest() const {
    for (const GuestDescriptor& guest : guests_)
        if (guest.startupMenuChoice) return &guest;
    return nullptr;
}

namespace {
// What follows a guest's end at the prompt: the restart or the banner.
void afterGuest(DOSLogic& logic, GuestEnd end) {
    // A machine that is stopping gets neither a banner nor a restart, whatever the guest returned.
    if (logic.shouldStop()) return;
    switch (end) {
    case GuestEnd::stopped:
    case GuestEnd::returned:
        break;
    case GuestEnd::takeover:
        // The key stays for the prompt and stops the ghost writer too.
        logic.delayInterrupted() = true;
        logic.printDOSBanner();
        break;
    case GuestEnd::banner:
        logic.printDOSBanner();
        break;
    case GuestEnd::restartPC:
        logic.cmdBootDOS();
        break;
    }
}
} // namespace

// The guest runs to its end first; only then does afterGuest act on the way it ended.
void DOSLogic::enterGuest(std::string_view name, const Params& params) {
    afterGuest(*this, runEntry(name, params));
}

void DOSLogic::enterGuest(const GuestDescriptor& guest, const Params& params) {
    afterGuest(*this, runEntry(guest, params));
}
