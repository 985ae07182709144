// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxSession.hpp"

#include "DebugLog.hpp"
#include "LinuxBoot.hpp"
#include "LinuxFilesystem.hpp"
#include "LinuxGhostShell.hpp"
#include "LinuxShell.hpp"

// Each turn of the loop is one boot: boot screens, login, then the ghost's run or the user's
// shell, on a newly built filesystem and shell. Only a Linux reboot starts another turn; other
// endings leave with restartPC, or with stop as soon as a stage finds the machine stopping. The
// ghost's bag lives in memory_, so it outlasts both the turns and the session.
LinuxExit LinuxSession::run() {
    LinuxConsole out(ctx_.screen());
    for (;;) {
        // The server's screens are laid out for 80 columns, whatever MODE left behind.
        if (ctx_.screen().columns() != 80) ctx_.screen().textmode(DOSTextMode::co80);
        // Read once before booting, so the same answer decides about the flush here and about who
        // gets the prompt after login.
        const bool ghostStart = ctx_.ghostActive();
        if (!ghostStart) {
            // Keys typed at the DOS prompt must not leak into the boot screens.
            ctx_.delayInterrupted() = false;
            ctx_.keyboard().flush();
        }
        LinuxBoot boot(ctx_, out);
        boot.bootSequence();
        if (ctx_.stopping()) return LinuxExit::stop;
        boot.login();
        if (ctx_.stopping()) return LinuxExit::stop;

        std::string currentDir = "/root";
        const UnixFs fs = buildUnixFilesystem();
        LinuxShell shell(ctx_, out, fs, currentDir, &memory_);

        bool ghostFinished = false;
        if (ghostStart) {
            const bool tookOver = runLinuxGhostShell(shell);
            // Has to come before the test of tookOver, because the ghost's run returns true for a
            // stop as well.
            if (ctx_.stopping()) return LinuxExit::stop;
            if (tookOver) {
                debugLog("Linux: the user takes over from the ghost");
                ctx_.setGhostActive(false);
                ctx_.delayInterrupted() = false;
                ctx_.keyboard().flush();
                // The ghost's half-typed line goes; the user's prompt starts the row afresh.
                out.clearRow();
            } else {
                ghostFinished = true;
            }
        }
        if (!ghostFinished) {
            shell.run();
            if (ctx_.stopping()) return LinuxExit::stop;
        }

        // The shell only records which ending was asked for; acting on it happens here, after the
        // shell has returned.
        if (shell.pendingRebootLinux) continue;
        out.colours(LinuxColour::grey, LinuxColour::black);
        // shutDown() has already played its own sequence when pendingReboot is set, so this
        // message is for the other ways out, such as the ghost's "boot dos".
        if (!shell.pendingReboot) {
            out.writeln();
            out.writeln("System halted.");
            ctx_.mydelay(2000);
        }
        return LinuxExit::restartPC;
    }
}

namespace {
GuestDescriptor linuxGuest() {
    using namespace Tile;
    GuestDescriptor g;
    g.id = "linux";
    g.title = "Linux";
    g.bootWords = {"LINUX", "UNIX"};
    g.ghost.configKey = "AutoLinux";
    g.ghost.subtitle = "Debian 12 server, " + std::to_string(kLinuxGhostCommandsPerRun) +
                       " shell commands, then back to DOS";
    g.ghost.typed = "boot linux";
    g.ghost.visitSeconds = 70;
    g.ghost.visitCommands = kLinuxGhostCommandsPerRun;
    g.tile = {fill(0, 0, 34, 34, {22, 25, 29}), fill(0, 0, 34, 5, {199, 0, 63}),
              text(6, 9, ">_", 13, {216, 222, 233})};
    g.forecastLight = {199, 0, 63};
    g.forecastDark = {255, 45, 107};
    g.searchWords = "linux";
    return g;
}
} // namespace

// The lambda's copy of the shared pointer keeps the memory alive as long as the entry, which
// LinuxSession needs because it holds only a reference.
GuestEntry linuxEntry(std::shared_ptr<LinuxMemory> memory) {
    return {"linux",
            [memory](GuestContext& ctx, const Params&) {
                debugLog("cmdBootUnix: starting");
                return LinuxSession(ctx, *memory).run() == LinuxExit::restartPC ? GuestEnd::restartPC
                                                                                : GuestEnd::stopped;
            },
            linuxGuest()};
}
