// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One run of the C64 guest: a scripted BASIC screen (banner, a typed HELLO WORLD program, its
// listing and its run) drawn into a private frame and handed to the screen whole. There is no
// interpreter: every line shown is part of the script.
#include <array>
#include <cstdint>

#include "Clock.hpp"
#include "IndexedCanvas.hpp"

class GuestContext;

// How a session ended.
enum class C64Exit { finished, escape, key };

// Thrown to leave the script early.
struct C64ExitSignal {
    C64Exit exit;
};

class C64Session {
  public:
    static constexpr int frameWidth = 360;
    static constexpr int frameHeight = 248;
    static constexpr int paperX = 20;
    static constexpr int paperY = 22;
    static constexpr int paperWidth = 320;
    static constexpr int paperHeight = 203; // three rows below the text stay paper
    static constexpr int columns = 40;
    static constexpr int rows = 25;

    C64Session(GuestContext& context, bool fromAutorun);

    // The whole guest: the pixel screen, the script, and back to a cleared text screen (left
    // as it is when the machine stops). How it ended.
    C64Exit run();
    // Runs the script; ends early by throwing C64ExitSignal.
    void show();
    // Hands the picture to the screen when a cell or the blink phase changed.
    void present();
    void newline();
    void put(char character);
    void writeln(const char* text);
    // Types at 100 ms per character ('@' is a hesitation, not shown), then RETURN.
    void type(const char* text);
    void checkKeys();
    // Waits ms of nominal time in steps of at most 50 ms, watching keys and the blink.
    void pause(int ms);
    // Sleeps through up to `count` steps of `length` and answers how many went by: it wakes at
    // the first step end that shows something new (the first one when a cell changed, else a
    // flip of the blink), at the end of the step in which a key comes, or after the last.
    int restSteps(int count, Clock::Nanos length);

    // The frame for the current cells with the cursor in the given blink phase.
    void drawFrame(bool blinkOn);
    bool blinkPhase();
    bool blinkPhaseAt(Clock::Nanos when) const;

    GuestContext& ctx;
    IndexedCanvas canvas{frameWidth, frameHeight, 1};
    const bool fromAutorun;
    std::array<char, columns * rows> cells;
    int col = 0;
    int row = 0;
    bool cursorVisible = false;
    bool dirty = true;
    bool lastBlinkOn = false;
};
