// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxBoot.hpp"

using namespace LinuxColour;

// Plays the machine's start, login and shutdown on the console, taking the fixed lines from
// LinuxBootLog and adding order, colour and timing. Each timed line goes through a wait that
// answers false once the context is stopping, and the caller then returns at once. Random numbers
// vary the waits, so no two boots need run alike. Keys matter too: they can cut the start short,
// and login looks at the same queue, so what the boot leaves there decides whether the password
// gets typed.
bool LinuxBoot::pause(int ms, int spread) {
    ctx_.mydelay(ms + (spread > 0 ? ctx_.random().uniformInt(0, spread) : 0));
    return !ctx_.stopping();
}

void LinuxBoot::drawBootLoader() {
    for (const auto& t : LinuxBootLog::bootLoader()) {
        out_.moveTo(t.column, t.row);
        if (t.highlighted) {
            out_.colours(white, blue);
            out_.write(t.text);
            out_.colours(grey, black);
        } else {
            out_.write(t.text);
        }
    }
}

// login() tests for a waiting key before each star, so a skip key left in the queue would break
// off the password at once.
void LinuxBoot::takeSkipKeys() {
    // On a ghost's boot the key stays queued: it hands the session to the user.
    if (!ctx_.ghostActive()) ctx_.keyboard().flush();
}

void LinuxBoot::bootSequence() {
    // True covers both a stop and a skipping key; only the key goes on to clear the screen, and
    // neither shows the boot loader or kernel lines.
    if (ctx_.runBiosPost()) {
        if (ctx_.stopping()) return;
        // The key skipped the check; the login starts on a clean screen.
        takeSkipKeys();
        out_.colours(grey, black);
        out_.clearScreen();
        return;
    }
    if (ctx_.stopping()) return;

    ctx_.mydelay(400);
    out_.colours(grey, black);
    out_.clearScreen();
    // One second of black screen, cut into tenths so that a stop is noticed between them.
    for (int i = 0; i < 10; ++i)
        if (!pause(100)) return;

    drawBootLoader();
    // Counts 5 down to 0. The end test follows the wait, so the 0 also stays up for its second and
    // an untouched countdown takes about six.
    for (int n = 5;; --n) {
        out_.moveTo(16, 16);
        out_.clearToEndOfRow();
        out_.write("automatically in " + std::to_string(n) + " seconds.");
        ctx_.mydelay(1000);
        // Any key boots the highlighted entry, and the boot loader uses it up.
        if (ctx_.keyboard().keypressed()) {
            takeSkipKeys();
            break;
        }
        if (n == 0 || ctx_.stopping()) break;
    }
    // The loop breaks alike for a key, for zero and for a stop; only the stop ends the boot here.
    if (ctx_.stopping()) return;

    out_.colours(grey, black);
    out_.clearScreen();
    const auto& kernel = LinuxBootLog::kernelLines();
    for (std::size_t i = 0; i < kernel.size(); ++i) {
        out_.writeln(kernel[i]);
        if (!pause(20, 60)) return;
        const std::size_t line = i + 1;
        bool more = true;
        if (line == 2)
            more = pause(700);
        else if (line == 12)
            more = pause(450);
        else if (oneIn(6))
            more = pause(200, 300);
        if (!more) return;
    }

    if (!pause(800)) return;
    out_.writeln();
    out_.writeln("Welcome to Debian GNU/Linux 12 (bookworm)!");
    out_.writeln();
    if (!pause(500)) return;

    const auto& services = LinuxBootLog::startLines();
    for (std::size_t i = 0; i < services.size(); ++i) {
        out_.okLine(services[i].verb, services[i].text);
        if (!pause(30, 90)) return;
        const std::size_t line = i + 1;
        bool more = true;
        if (line == 17)
            more = pause(550);
        else if (line == 29)
            more = pause(600);
        else if (oneIn(6))
            more = pause(200, 250);
        if (!more) return;
    }
    ctx_.mydelay(700);
}

void LinuxBoot::login() {
    out_.colours(grey, black);
    out_.writeln();
    out_.writeln("Debian GNU/Linux 12 srv-01 tty1");
    out_.writeln();
    out_.write("srv-01 login: ");

    // The ghost types the user name on every boot, also on one started by hand.
    const bool wasActive = ctx_.ghostActive();
    ctx_.setGhostActive(true);
    ctx_.typeSlow("root", true);

    // A stop skips the password but must not return, because the ghost flag is put back at the
    // end.
    if (!ctx_.stopping()) {
        out_.write("Password: ");
        ctx_.mydelay(500);
        bool typed = true;
        for (int i = 0; i < passwordLength; ++i) {
            if (ctx_.keyboard().keypressed() || ctx_.stopping() || ctx_.delayInterrupted()) {
                typed = false;
                break;
            }
            // Each star takes 60 to 850 ms, so all 22 need between 1.3 and 18.7 seconds.
            ctx_.mydelay(60 + ctx_.random().uniformInt(0, 790));
            out_.write("*");
        }
        if (typed) {
            out_.writeln();
            ctx_.mydelay(400);
            for (const std::string& line : LinuxBootLog::banner())
                out_.writeln(line);
            out_.writeln("Last login: " + LinuxTime::longDate(ctx_.clock().wallTime()) + " on tty1");
            ctx_.mydelay(300);
        }
    }
    ctx_.setGhostActive(wasActive);
}

void LinuxBoot::rebootSequence(bool halt) {
    out_.colours(grey, black);
    out_.writeln();
    out_.writeln("Broadcast message from root@srv-01 (pts/0) (" +
                 LinuxTime::longDate(ctx_.clock().wallTime()) + "):");
    out_.writeln();
    out_.writeln(halt ? "The system is going down for halt NOW!"
                      : "The system is going down for reboot NOW!");
    ctx_.mydelay(1200);
    out_.writeln();

    // The table ends before the final target, which is written after the loop because it depends
    // on `halt`.
    for (const auto& line : LinuxBootLog::stopLines()) {
        out_.okLine(line.verb, line.text);
        if (!pause(60, 100)) return;
    }
    out_.okLine("Reached target", halt ? "Halt." : "Reboot.");
    if (!pause(60, 100)) return;

    ctx_.mydelay(300);
    out_.writeln("Sending SIGTERM to remaining processes...");
    ctx_.mydelay(450);
    out_.writeln("Unmounting file systems.");
    ctx_.mydelay(400);
    out_.writeln("[  OK  ] Unmounted /var.");
    ctx_.mydelay(120);
    out_.writeln("[  OK  ] Unmounted /tmp.");
    ctx_.mydelay(120);
    out_.writeln("[  OK  ] Unmounted /home.");
    ctx_.mydelay(300);
    if (halt) {
        out_.writeln("Power down.");
        ctx_.mydelay(3500);
    } else {
        out_.writeln("Restarting system.");
        ctx_.mydelay(1500);
    }
}
