// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The root shell of the server: coloured prompt, line editor with history and the idle
// hand-over to the ghost, and the dispatcher over the command table. Commands print only
// their own lines; nothing of the host is read or run.
#include <string>
#include <string_view>
#include <vector>

#include "GuestContext.hpp"
#include "LinuxConsole.hpp"
#include "LinuxFilesystem.hpp"
#include "LinuxMemory.hpp"

class LinuxShell;

// One command as the dispatcher hands it over.
struct LinuxCall {
    std::string_view word; // lower-cased
    std::string_view args; // the rest after the first blank, unchanged
    const std::vector<std::string>& history;
};
// Returns true when the shell must end.
using LinuxCommand = bool (*)(LinuxShell&, const LinuxCall&);
struct LinuxCommandEntry {
    std::string_view word;
    LinuxCommand run;
};
// Every command word the shell knows (LinuxCommands.cpp).
const std::vector<LinuxCommandEntry>& linuxCommands();

class LinuxShell {
  public:
    // Without a memory the ghost's bag lasts as long as the shell.
    LinuxShell(GuestContext& context, LinuxConsole& console, const UnixFs& fs, std::string& currentDir,
               LinuxMemory* memory = nullptr)
        : ctx_(context), out_(console), fs_(fs), currentDir_(currentDir),
          memory_(memory ? *memory : ownMemory_) {}

    // Until a command ends the shell or the machine stops.
    void run();
    // Trims the line, keeps it in the history and runs it; true when the shell must end.
    bool executeLine(std::string_view line);
    bool executeCommand(std::string_view word, std::string_view args,
                        const std::vector<std::string>& history);
    void drawPrompt();
    // One typed line; empty after Ctrl-C or a stop, "boot dos" when the idle ghost ran to its end.
    std::string readLine();

    GuestContext& context() { return ctx_; }
    LinuxMemory& memory() { return memory_; }
    LinuxConsole& console() { return out_; }
    const UnixFs& fs() const { return fs_; }
    std::string& currentDir() { return currentDir_; }
    const std::vector<std::string>& history() const { return history_; }

    // A key waits, a delay was cut short, or the machine stops.
    bool interrupted();
    // A pause after which a command ends early on a key (left queued) or a cut delay.
    bool breakablePause(int ms);
    // Asks for the exit password's acceptance and ends the show; false when refused.
    bool exitShow();
    // Clears the interruption and the queue around the shutdown transcript, then asks for the
    // ending (pendingReboot or pendingRebootLinux).
    void shutDown(bool halt, bool linuxAgain);
    // The ending the shell's last command asked for: the PC restarts, or the server boots again.
    bool pendingReboot = false;
    bool pendingRebootLinux = false;

    static constexpr std::size_t historyLimit = 50;

  private:
    void addToHistory(const std::string& line);
    void redraw();
    void placeCursor();
    // The cursor after the last typed character.
    void moveToEndOfLine();
    // Rows from the prompt's row down to the one holding the line's last character.
    long long rowsBelowPrompt(std::size_t length) const;
    // An empty line read from the prompt just drawn.
    void startLine();
    bool ghostMayTakeOver(const std::string& buffer);
    // The idle ghost's run: true when the user took over.
    bool runIdleGhost();

    GuestContext& ctx_;
    LinuxConsole& out_;
    const UnixFs& fs_;
    std::string& currentDir_;
    LinuxMemory ownMemory_;
    LinuxMemory& memory_;
    std::vector<std::string> history_;
    int historyIndex_ = -1;

    // The line being edited.
    std::string buffer_;
    std::size_t position_ = 0;
    int promptColumn_ = 1;
    int promptRow_ = 1;
    std::size_t drawnLength_ = 0;
};
