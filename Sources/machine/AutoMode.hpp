// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The ghost writer: drives the machine while nobody types.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "AutoGuests.hpp"
#include "GhostMachine.hpp"

class AutoMode {
  public:
    explicit AutoMode(GhostMachine& machine);

    // Read by the delay rule and the guests; cleared by DOSLogic::stop from the main thread.
    bool active() const { return active_; }
    void setActive(bool active) { active_ = active; }
    // FORMAT or CRASH was typed: the run ends on a cleared screen with the DOS banner.
    bool doCls() const { return doCls_; }
    // The id of the guest picked last.
    const std::optional<std::string>& lastGuest() const { return lastGuest_; }
    void setLastGuest(std::optional<std::string> id) { lastGuest_ = std::move(id); }

    // Types `text` at the cursor like a person, then ends the line. Returns early, with the
    // line unfinished, once a key waits or a delay was interrupted. "@" is a pause, never typed.
    void typeslow(std::string_view text, bool errors);
    // Drives the machine until a key is pressed, a delay is interrupted or the machine stops.
    void run();

    // The steps of run, open for tests.
    const GuestDescriptor* pickGuest(const AutoGuests::Guests& eligible);
    void runGuest(const GuestDescriptor& guest);
    void runDosCase(int number);
    // The next command number from the machine's bag, refilled with a fresh shuffle when empty.
    int nextDosCase();
    // How many DOS command lines the next cycle types.
    int dosStepsPerCycle(bool anyGuestEligible);

  private:
    bool mayGoOn();
    void freshPrompt();
    void promptWait();
    // Blanks the cell at (x, y) and puts the cursor there.
    void eraseCell(int x, int y);

    GhostMachine& machine_;
    DOSScreen& screen_;
    DOSKeyboard& keyboard_;
    std::atomic<bool> active_{false};
    bool doCls_ = false;
    std::optional<std::string> lastGuest_;
};
