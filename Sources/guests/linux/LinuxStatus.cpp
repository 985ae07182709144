// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxStatus.hpp"

#include "LinuxCommands.hpp"
#include "LinuxShell.hpp"
#include "LinuxText.hpp"

using namespace LinuxColour;

namespace {

// Prints the status commands' screens by laying out fixed rows from LinuxStatusData on the shell's
// console. Address and socket rows pass through a helper that swaps their markers for the LinuxNet
// values, and the repeating process screen fills in its frame number the same way. The two
// full-screen viewers clear the screen and wait on the keyboard, while the other commands print
// and return at once.
std::string addresses(const std::string& text) {
    // Padded before the fill, because fillText inserts a value as it is and knows no widths.
    const std::string public18 = padLeft(LinuxNet::publicAddress, 18);
    return fillText(text, {{"public", LinuxNet::publicAddress},
                           {"public18", public18},
                           {"broadcast", LinuxNet::broadcast},
                           {"ipv6", LinuxNet::publicIPv6}});
}

// The closing text brings its own figure and bracket, so only label and bar are green. Bar and
// closing text together set the row's width: 54 + 6 characters for both processor rows.
void meter(LinuxConsole& out, const char* label, const std::string& bar, const char* closing) {
    out.write(label, lightGreen);
    out.write("[");
    out.write(bar, lightGreen);
    out.writeln(closing);
}

} // namespace

// Only the first word counts and its case does not matter: "  Route show" gives "route". Empty or
// blank arguments fall back to "addr".
void debianIp(LinuxShell& shell, std::string_view args) {
    LinuxConsole& out = shell.console();
    const std::size_t first = args.find_first_not_of(' ');
    std::string object = "addr";
    if (first != std::string_view::npos) {
        const std::size_t end = args.find(' ', first);
        object = lowerAscii(
            args.substr(first, end == std::string_view::npos ? std::string_view::npos : end - first));
    }
    const auto& lines = LinuxStatusData::addressLines();
    if (object == "addr" || object == "a" || object == "address") {
        for (const std::string& l : lines)
            out.writeln(addresses(l));
    } else if (object == "route" || object == "r") {
        out.writeln(std::string("default via ") + LinuxNet::gateway + " dev eth0 onlink");
        out.writeln(std::string(LinuxNet::network) + "/24 dev eth0 proto kernel scope link src " +
                    LinuxNet::publicAddress);
    } else if (object == "link" || object == "l") {
        // The two interface headers and their link-layer rows, picked by position. They hold no
        // markers and so skip the fill; a row inserted into addressLines() shifts these numbers.
        for (std::size_t i : {0, 1, 6, 7})
            out.writeln(lines[i]);
    } else {
        out.writeln("Object \"" + object + "\" is unknown, try \"ip help\".");
    }
}

void debianSs(LinuxShell& shell) {
    for (const std::string& l : LinuxStatusData::socketLines())
        shell.console().writeln(addresses(l));
}

// User, pid, sizes, terminal and state are padded here; the other fields go out as stored, so the
// table must keep their widths even.
void debianPs(LinuxShell& shell) {
    LinuxConsole& out = shell.console();
    out.writeln("USER       PID %CPU %MEM    VSZ   RSS TTY   STAT START  TIME COMMAND");
    for (const auto& p : LinuxStatusData::processes()) {
        // Cut to eight, then filled to eight, so a long name cannot push the columns. No blank
        // follows the name: the gap comes from padding the pid to five, which leaves one blank for
        // 1237.
        const std::string user = padRight(std::string(p.user).substr(0, 8), 8);
        out.writeln(user + padLeft(p.pid, 5) + " " + p.cpu + "  " + p.mem + " " + padLeft(p.vsz, 6) + " " +
                    padLeft(p.rss, 5) + " " + padRight(p.tty, 5) + " " + padRight(p.stat, 4) + " " + p.start +
                    " " + p.time + " " + p.command);
    }
}

void debianLast(LinuxShell& shell) {
    for (const std::string& l : LinuxStatusData::loginLines())
        shell.console().writeln(l);
}

// One still picture: it stands until the keyboard wait returns, and the screen is cleared whatever
// that wait reports.
void debianHtop(LinuxShell& shell) {
    LinuxConsole& out = shell.console();
    out.clearScreen();
    out.moveTo(1, 1);
    meter(out, "  1", "||||||" + std::string(48, ' '), "12.3%]");
    meter(out, "  2", "||||" + std::string(50, ' '), " 8.1%]");
    meter(out, "Mem", "|||||||||||" + std::string(34, ' '), "412M/2.00G]");
    out.write("Swp", lightGreen);
    out.writeln("[" + std::string(48, ' ') + "0K/512M]");
    out.writeln();
    out.writeln("  Tasks: 42, 124 thr; 1 running");
    out.writeln("  Load average: 0.08 0.12 0.15");
    out.writeln("  Uptime: 3 days, 14:23:51");
    out.writeln();
    out.inverseBar("  PID USER      PRI  NI VIRT  RES  SHR S CPU% MEM%   TIME+ Command");
    out.writeln();
    for (const auto& row : LinuxStatusData::viewerProcesses()) {
        // The user field is already ten characters wide with its blanks, so the third field joins
        // it directly; the rest get one blank between them. A row needs at least three fields.
        std::string line = row[0] + " " + row[1] + row[2];
        for (std::size_t i = 3; i < row.size(); ++i)
            line += " " + row[i];
        out.writeln(line);
    }
    out.writeln();
    out.write(padRight("F1Help F2Setup F3Search F4Filter F5Tree F6Sort F7Nice- F8Nice+ F9Kill F10Quit", 80));
    shell.context().keyboard().readkey(3.0);
    out.clearScreen();
}

// Draws up to five frames, 0 to 4. The frame number is the last digit of the first load figure, so
// frame 3 shows 0.03, and it also fills the marker in the process rows. The clock is read anew for
// each frame.
void unixTop(LinuxShell& shell) {
    GuestContext& ctx = shell.context();
    LinuxConsole& out = shell.console();
    out.showCursor(false);
    for (int i = 0; i < 5; ++i) {
        const std::string frame = std::to_string(i);
        out.clearScreen();
        out.inverseBar("top - " + LinuxTime::clock(ctx.clock().wallTime()) +
                       " up  5:07,  1 user,  load average: 0.0" + frame + ", 0.01, 0.05");
        for (const std::string& l : LinuxStatusData::topSummary())
            out.writeln(l);
        out.inverseBar("  PID USER      PR  NI  VIRT  RES  SHR S %CPU %MEM    TIME+  COMMAND       ");
        for (const std::string& l : LinuxStatusData::topProcesses())
            out.writeln(fillText(l, {{"i", frame}}));
        // Leaves the loop rather than the function, so that the cursor hidden above is shown again
        // on this way out too. The last frame stays on the screen.
        if (ctx.keyboard().readkey(2.0) || ctx.stopping()) break;
    }
    out.showCursor(true);
}
