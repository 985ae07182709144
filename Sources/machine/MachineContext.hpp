// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine as guests, programs and the ghost writer see it (DOSLogic+Guests.cpp).
#include <memory>

#include "AutoMode.hpp"
#include "GhostMachine.hpp"

class DOSLogic;

class MachineContext final : public GhostMachine {
  public:
    explicit MachineContext(DOSLogic& machine) : machine_(machine) {}

    DOSScreen& screen() override;
    DOSKeyboard& keyboard() override;
    DOSMouse& mouse() override;
    DOSSound& sound() override;
    Clock& clock() override;
    RandomSource& random() override;
    const VornFilesystem& drive() override;
    // The worker's copy, which the shell's own toggles (WARP, SOUND ...) change.
    const MachineSettings& settings() override;

    bool stopping() const override;
    void requestStop() override;

    bool ghostActive() override;
    void setGhostActive(bool active) override;
    void typeSlow(std::string_view text, bool errors) override;
    std::atomic<bool>& delayInterrupted() override;

    void mydelay(int ms) override;
    void framePause(int ms) override;
    bool sleepMs(double ms) override;
    void useSoundOf(SoundSystem system) override;
    std::optional<double> idleGiveUp() override;
    std::string readLineInput(const std::string& onIdle, bool masked) override;
    void dosTone(double frequency, int durationMs) override;

    bool runBiosPost() override;
    bool bootDOSOnce() override;
    bool exitPasswordAccepted() override;
    bool exitPasswordMatches(std::string_view typed) override;
    void doExit() override;
    void printDOSBanner() override;
    void requestActivation() override;
    std::vector<std::string> bootWords() override;

    std::string prompt() override;
    std::vector<int>& dosBag() override;
    const GuestRoster& guests() override;
    void enterGuest(const GuestDescriptor& guest, const Params& words) override;
    void restartPC(bool pickStartupGuest) override;
    void runCommand(const std::string& verb, const Params& params) override;

  private:
    DOSLogic& machine_;
    // Types for a guest when the machine has no ghost writer (before its first start).
    std::unique_ptr<AutoMode> typist_;
};
