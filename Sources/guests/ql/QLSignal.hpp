// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The value thrown inside the QL guest: a SuperBASIC error with its message, the way out of the
// QL with its exit code, or the quiet end of a running program. Only the session's top loop
// catches `exit`; the line entry prints `error` messages and ignores `stopProgram`.
#include <string>
#include <utility>

// How one run of the QL ended; the raw values are fixed.
enum class QLExit {
    bootDOS = 0, // BOOT typed at SuperBASIC: the PC restarts
    crashed = 1, // CALL: the machine crashes, the PC restarts
    escape = 2,  // Escape: back to the DOS prompt with its banner
    stopped = 3, // the machine stops, EXIT was confirmed, or anything else
};

struct QLSignal {
    enum class Kind { error, exit, stopProgram };
    Kind kind = Kind::error;
    std::string message;           // for error: "bad line", "not found", ...
    QLExit code = QLExit::stopped; // for exit

    static QLSignal error(std::string text) { return {Kind::error, std::move(text), QLExit::stopped}; }
    static QLSignal exit(QLExit exitCode) { return {Kind::exit, {}, exitCode}; }
    static QLSignal stopProgram() { return {Kind::stopProgram, {}, QLExit::stopped}; }

    bool isError() const { return kind == Kind::error; }
    bool isExit() const { return kind == Kind::exit; }
    bool isStopProgram() const { return kind == Kind::stopProgram; }
};

// Shorthand for the SuperBASIC messages.
[[noreturn]] inline void qlFail(std::string message) {
    throw QLSignal::error(std::move(message));
}
