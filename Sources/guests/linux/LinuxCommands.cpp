// SPDX-License-Identifier: GPL-2.0-or-later
// The dispatcher's table: every command word the shell knows and what it runs. The small
// commands answer here; those with bulky output live in files of their own.
#include "LinuxCommands.hpp"

#include "LinuxShell.hpp"
#include "LinuxShellTexts.hpp"

namespace {

// Links each command word to a function that takes the shell and the call and answers with a bool.
// In this table true comes only from commands that have called shutDown, or from whatever exitShow
// returns; the others print and answer false. Commands with their own plain signature are fitted
// in through two small templates, while short replies are written as lambdas in the table. Output
// goes through the shell's console, and most replies are fixed text, with the clock read where a
// time is shown.
void lines(LinuxShell& shell, const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        shell.console().writeln(t);
}

void say(LinuxShell& shell, std::string_view text) {
    shell.console().writeln(text);
}

// A plain search anywhere in the arguments, not an option parser: "-h" is also found in "--human",
// and "-a" in "--all".
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Only the time of day moves; the days up, the user count and the load are fixed text.
std::string uptimeLine(LinuxShell& shell) {
    return " " + LinuxTime::clock(shell.context().clock().wallTime()) +
           " up 3 days, 14:23,  1 user,  load average: 0.08, 0.12, 0.15";
}

// `from` must not be empty: it would match at every position and the loop would never end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Another system BOOT starts at the DOS prompt.
bool dosBootsIt(LinuxShell& shell, std::string_view target) {
    // Only the boot words are lowered here; the target must already be in lower case, as
    // bootTarget() passes it.
    for (const std::string& word : shell.context().bootWords())
        if (lowerAscii(word) == target) return true;
    return false;
}

// Answers true only when it has shut the shell down; every other target gets a message and the
// session goes on.
bool bootTarget(LinuxShell& shell, const LinuxCall& call) {
    // Case and outer blanks do not count, so "  DOS " becomes "dos".
    const std::string target = lowerAscii(trimBlanks(call.args));
    if (target.empty() || target == "dos") {
        // Both flags are false here, whereas reboot sets the second and shutdown the first.
        shell.shutDown(false, false);
        return true;
    }
    if (target == "linux" || target == "unix")
        say(shell, "Already running Linux.");
    else if (dosBootsIt(shell, target))
        say(shell, "bash: boot " + target + ": only available from DOS");
    else
        say(shell, "bash: boot: unknown OS '" + target + "'");
    return false;
}

bool systemName(LinuxShell& shell, const LinuxCall& call) {
    // The first match wins, so "-r -a" prints the full line and not just the release.
    if (contains(call.args, "-a"))
        say(shell, "Linux srv-01 6.1.0-13-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.55-1 (2023-09-29) x86_64 "
                   "GNU/Linux");
    else if (contains(call.args, "-r"))
        say(shell, "6.1.0-13-amd64");
    else if (contains(call.args, "-n"))
        say(shell, "srv-01");
    else if (contains(call.args, "-m"))
        say(shell, "x86_64");
    else
        say(shell, "Linux");
    return false;
}

// Knows these four variables only; any other name is printed as typed. None of the inserted values
// contains a dollar sign, so a later replacement cannot alter an earlier one.
bool echo(LinuxShell& shell, const LinuxCall& call) {
    std::string text(call.args);
    text = replaceAll(text, "$HOME", "/root");
    text = replaceAll(text, "$PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin");
    text = replaceAll(text, "$USER", "root");
    text = replaceAll(text, "$HOSTNAME", "srv-01");
    say(shell, text);
    return false;
}

bool history(LinuxShell& shell, const LinuxCall& call) {
    // Entries are numbered from 1, so the first reads "  1  " and then the command.
    for (std::size_t i = 0; i < call.history.size(); ++i)
        say(shell, "  " + std::to_string(i + 1) + "  " + call.history[i]);
    return false;
}

// Shared by the commands that would change files. The arguments are not looked at, so the answer
// is the same whether or not the file exists.
bool refused(LinuxShell& shell, const LinuxCall& call) {
    say(shell, std::string(call.word) + ": Operation not permitted");
    return false;
}

bool noEditor(LinuxShell& shell, const LinuxCall& call) {
    say(shell, std::string(call.word) + ": not available in this session");
    return false;
}

// The command is a template argument, so each one gets its own function with the table's signature
// and nothing has to be stored. The result is always false, so a command wrapped this way cannot
// end the session through its return value.
template <void (*command)(LinuxShell&, std::string_view)>
bool withArgs(LinuxShell& shell, const LinuxCall& call) {
    command(shell, call.args);
    return false;
}

// Drops the call altogether, so "ss -t" prints the same as "ss".
template <void (*command)(LinuxShell&)> bool withoutArgs(LinuxShell& shell, const LinuxCall&) {
    command(shell);
    return false;
}

} // namespace

// Built once, on the first call, and shared afterwards. A second name for a command is simply
// another row with the same function, as with apt and apt-get.
const std::vector<LinuxCommandEntry>& linuxCommands() {
    // In the short lambdas the comma runs the left side first and then returns the right one:
    // say(...) prints, and false is the answer.
    static const std::vector<LinuxCommandEntry> table = {
        {"apt", withArgs<debianApt>},
        {"apt-get", withArgs<debianApt>},
        {"systemctl", withArgs<debianSystemctl>},
        {"journalctl", withArgs<debianJournalctl>},
        {"ip", withArgs<debianIp>},
        {"ss", withoutArgs<debianSs>},
        {"htop", withoutArgs<debianHtop>},
        {"exit", [](LinuxShell& s, const LinuxCall&) { return s.exitShow(); }},
        {"logout", [](LinuxShell& s, const LinuxCall&) { return s.exitShow(); }},
        {"boot", bootTarget},
        {"ls", withArgs<unixLs>},
        {"cd", withArgs<unixCd>},
        {"pwd", [](LinuxShell& s, const LinuxCall&) { return say(s, s.currentDir()), false; }},
        {"cat", withArgs<unixCat>},
        {"uname", systemName},
        {"whoami", [](LinuxShell& s, const LinuxCall&) { return say(s, "root"), false; }},
        {"id", [](LinuxShell& s,
                  const LinuxCall&) { return say(s, "uid=0(root) gid=0(root) groups=0(root)"), false; }},
        {"hostname", [](LinuxShell& s, const LinuxCall&) { return say(s, "srv-01"), false; }},
        {"date",
         [](LinuxShell& s, const LinuxCall&) {
             return say(s, LinuxTime::longDateWithZone(s.context().clock().wallTime())), false;
         }},
        {"uptime", [](LinuxShell& s, const LinuxCall&) { return say(s, uptimeLine(s)), false; }},
        {"w",
         [](LinuxShell& s, const LinuxCall&) {
             // The first line follows the clock, but the login row below is fixed and has to stay
             // aligned with its heading.
             say(s, uptimeLine(s));
             say(s, "USER     TTY      FROM             LOGIN@   IDLE   JCPU   PCPU WHAT");
             say(s, "root     pts/0    192.168.1.42     09:15    0.00s  0.12s  0.01s -bash");
             return false;
         }},
        {"df",
         [](LinuxShell& s, const LinuxCall& c) {
             lines(s, contains(c.args, "-h") ? LinuxShellTexts::diskHuman() : LinuxShellTexts::diskBlocks());
             return false;
         }},
        {"free",
         [](LinuxShell& s, const LinuxCall& c) {
             lines(s,
                   contains(c.args, "-h") ? LinuxShellTexts::memoryHuman() : LinuxShellTexts::memoryPlain());
             return false;
         }},
        {"ps", withoutArgs<debianPs>},
        {"top", withoutArgs<unixTop>},
        {"cmatrix", withoutArgs<unixCmatrix>},
        {"ifconfig",
         [](LinuxShell& s, const LinuxCall&) {
             // The braces make a temporary vector, which lives until lines() has returned.
             lines(s, {"", "Command 'ifconfig' not found, but can be installed with:",
                       "apt install net-tools", ""});
             return false;
         }},
        {"man", withArgs<unixMan>},
        {"clear", [](LinuxShell& s, const LinuxCall&) { return s.console().clearScreen(), false; }},
        {"echo", echo},
        {"grep", withArgs<unixGrep>},
        {"history", history},
        {"last", withoutArgs<debianLast>},
        {"who",
         [](LinuxShell& s, const LinuxCall&) {
             return say(s, "root     pts/0        2026-04-07 09:15 (192.168.1.42)"), false;
         }},
        {"rm", refused},
        {"rmdir", refused},
        {"mkdir", refused},
        {"touch", refused},
        {"chmod", refused},
        {"chown", refused},
        {"vi", noEditor},
        {"vim", noEditor},
        {"nano", noEditor},
        {"su", [](LinuxShell& s, const LinuxCall&) { return say(s, "Already running as root"), false; }},
        {"reboot", [](LinuxShell& s, const LinuxCall&) { return s.shutDown(false, true), true; }},
        {"shutdown", [](LinuxShell& s, const LinuxCall&) { return s.shutDown(true, false), true; }},
    };
    return table;
}
