// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The ghost writer: drives the machine while nobody types.
#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AutoGuests.hpp"

class DOSScreen;
class DOSKeyboard;
class DOSLogic;

class AutoMode {
  public:
    AutoMode(DOSScreen& screen, DOSKeyboard& keyboard, DOSLogic& logic);

    DOSScreen& screen;
    DOSKeyboard& keyboard;
    DOSLogic& logic;

    // Read by the delay rule and the guests; cleared by DOSLogic::stop from the main thread.
    std::atomic<bool> active{false};
    // FORMAT or CRASH was typed: the run ends on a cleared screen with the DOS banner.
    bool doCls = false;
    // The id of the guest picked last.
    std::optional<std::string> lastGuest;

    // Types `text` at the cursor like a person, then ends the line. Returns early, with the
    // line unfinished, once a key waits or a delay was interrupted. "@" is a pause, never typed.
    void typeslow(std::string_view text, bool errors);
    // Drives the machine until a key is pressed, a delay is interrupted or the machine stops.
    void run();

    // The steps of run, open for tests.
    const GuestDescriptor* pickGuest(const AutoGuests::Guests& eligible);
    void runGuest(const GuestDescriptor& guest);
    void runDosCase(int number);
    // The next command number from the shell's bag, refilled with a fresh shuffle when empty.
    int nextDosCase();
    // How many DOS command lines the next cycle types.
    int dosStepsPerCycle(bool anyGuestEligible);

  private:
    bool mayGoOn();
    void freshPrompt();
    void promptWait();
    // Blanks the cell at (x, y) and puts the cursor there.
    void eraseCell(int x, int y);
};
