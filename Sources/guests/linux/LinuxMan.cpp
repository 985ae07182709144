// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxMan.hpp"

#include "LinuxCommands.hpp"
#include "LinuxShell.hpp"
#include "LinuxText.hpp"

// Fills one page template with whatever name was asked for and holds it on a cleared screen until
// a key comes or the idle limit runs out. A blank argument only prints a question and leaves the
// screen as it was.
void unixMan(LinuxShell& shell, std::string_view args) {
    GuestContext& ctx = shell.context();
    LinuxConsole& out = shell.console();
    const std::string name = trimBlanks(args);
    if (name.empty()) {
        out.writeln("What manual page do you want?");
        return;
    }
    out.showCursor(false);
    out.clearScreen();
    const std::string upper = upperAscii(name);
    for (const std::string& line : linuxManPage())
        out.writeln(
            fillText(line, {{"NAME", upper}, {"name", name}, {"coreutils", linuxCoreutilsAddress()}}));
    // readkey() takes the closing key, so it does not turn up at the prompt afterwards.
    out.inverseBar(" (END) ");
    // The page closes by itself only when the ghost may take the machine back.
    if (const auto limit = ctx.idleGiveUp())
        ctx.keyboard().readkey(*limit);
    else
        ctx.keyboard().readkey();
    out.showCursor(true);
    out.clearScreen();
}
