// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxSystemd.hpp"

#include "LinuxCommands.hpp"
#include "LinuxShell.hpp"
#include "LinuxText.hpp"

using namespace LinuxColour;

namespace {

// Answers the service manager and journal commands from fixed tables; no unit is looked up,
// started or stopped. The first splits its arguments into a verb and a service, then prints a
// status block, the unit list or a short fixed reply. The second makes up its lines by drawing
// entries and times at random, pausing after each so that a key can end it.
const std::string kBullet = "\xF9 ";

void status(LinuxConsole& out, std::string_view service) {
    std::string n(service);
    // Takes out the suffix wherever it stands, eight characters at a time, so "ssh" and
    // "ssh.service" both give "ssh" and the templates can add it back once.
    for (std::size_t at; (at = n.find(".service")) != std::string::npos;)
        n.erase(at, 8);
    const LinuxFill values = {{"N", n}};
    const auto& details = LinuxSystemdData::statusDetails();

    out.write(kBullet, lightGreen);
    out.writeln(n + ".service - A high performance web server");
    // Row 0 goes above the Active line, which is written by hand for its green words; the loop
    // below continues at row 1.
    out.writeln(fillText(details[0], values));
    out.write("     Active: ");
    out.write("active (running)", lightGreen);
    out.writeln(" since Mon 2026-04-07 09:15:32 UTC; 3h 25min ago");
    for (std::size_t i = 1; i < details.size(); ++i)
        out.writeln(fillText(details[i], values));
    for (const std::string& line : LinuxSystemdData::statusLog())
        out.writeln(fillText(line, values));
}

void listUnits(LinuxConsole& out) {
    out.writeln("UNIT                            LOAD   ACTIVE SUB     DESCRIPTION");
    for (const auto& u : LinuxSystemdData::units()) {
        out.write(kBullet, lightGreen);
        const std::string description(u.description);
        // Two columns of bullet, 30 + 1 of name, 21 + 1 of state and 25 of description make 80.
        // Longer descriptions are cut: "Regular background progra".
        out.writeln(padRight(u.unit, 30) + " " + padRight(u.state, 21) + " " + description.substr(0, 25));
    }
    for (const std::string& line : LinuxSystemdData::listFooter())
        out.writeln(line);
}

} // namespace

// The verb is lower-cased, while the service keeps its case and is everything after the first
// blank behind the verb. No arguments list the units; "status" alone or with one trailing blank
// shows nginx.
void debianSystemctl(LinuxShell& shell, std::string_view args) {
    LinuxConsole& out = shell.console();
    const std::size_t first = args.find_first_not_of(' ');
    std::string_view verbText, service;
    if (first != std::string_view::npos) {
        const std::size_t blank = args.find(' ', first);
        verbText =
            args.substr(first, blank == std::string_view::npos ? std::string_view::npos : blank - first);
        if (blank != std::string_view::npos) service = args.substr(blank + 1);
    }
    const std::string verb = lowerAscii(verbText);
    if (verb == "status") {
        status(out, service.empty() ? std::string_view("nginx") : service);
    } else if (verb == "list-units" || verb.empty()) {
        listUnits(out);
    } else if (verb == "start" || verb == "stop" || verb == "restart" || verb == "reload" ||
               verb == "enable" || verb == "disable") {
        // Nothing is remembered, so "is-active" still answers "active" after a "stop".
        out.writeln();
    } else if (verb == "is-active") {
        out.writeln("active");
    } else if (verb == "is-enabled") {
        out.writeln("enabled");
    } else {
        out.writeln("Unknown command verb " + verb + ".");
    }
}

void debianJournalctl(LinuxShell& shell, std::string_view args) {
    GuestContext& ctx = shell.context();
    LinuxConsole& out = shell.console();
    // A number given with -n is not read: the option only changes the count from 30 to 15 plus a
    // draw from 0 to 10.
    const int count = args.find("-n") != std::string_view::npos ? 15 + ctx.random().uniformInt(0, 10) : 30;
    const std::time_t now = ctx.clock().wallTime();
    const auto& entries = LinuxSystemdData::journal();
    for (int i = 0; i < count; ++i) {
        const double u = ctx.random().uniform(0.0, 1.0);
        // Between one minute and one hour ago: u = 0.5 gives 60 + 1770 = 1830 seconds.
        const std::time_t when = now - static_cast<std::time_t>(60 + 3540 * u);
        const auto& e = entries[static_cast<std::size_t>(
            ctx.random().uniformInt(0, static_cast<int>(entries.size()) - 1))];
        out.writeln(LinuxTime::journalStamp(when) + " srv-01 " + e.source + " " + e.message);
        // A waiting key ends the listing here and stays queued for the prompt.
        if (!shell.breakablePause(20)) return;
    }
}
