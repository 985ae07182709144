// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The Turbo Pascal demonstration: the IDE opens, a program types itself in, compiles and runs.
// Only Escape does anything; it ends the run at the next check.
#include "TurboPascalScreen.hpp"
#include "TurboPascalScript.hpp"

class GuestContext;

class TurboPascalDemo {
  public:
    explicit TurboPascalDemo(GuestContext& context);

    // The whole run; the screen is cleared to light grey on black however it ends.
    void run();

    // Takes queued keys until an Escape (true; keys behind it stay) or an empty queue (false).
    bool tpCheckAbort();
    // Each returns true when an Escape ended it.
    bool tpAnimateFileNewMenu();
    bool tpAnimateCompileMenu();
    bool tpAnimateRunMenu();
    TPResult tpTypeSource();
    bool tpCompile();

    TurboPascalScreen& ide() { return ide_; }

  private:
    void runSteps();
    bool menuStep(const TPMenu& menu);
    void tone(double frequency, int ms);
    // The compile dialog's two counter rows.
    void showCounters(int line, int total);

    GuestContext& ctx_;
    TurboPascalScreen ide_;
};
