// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxGhostShell.hpp"

#include <algorithm>

#include "LinuxShell.hpp"
#include "RandomSource.hpp"

namespace {

// The thinking pause of autoDelay seconds; false when something interrupted it.
bool think(LinuxShell& shell) {
    GuestContext& ctx = shell.context();
    // The wait goes in one-second slices, so an interruption is noticed before the next slice, not
    // after the whole pause. One during the last slice still gives true; the caller catches it
    // with its own check after typing. With autoDelay at zero nothing is checked at all.
    for (int i = 0; i < ctx.settings().autoDelay; ++i) {
        if (shell.interrupted()) return false;
        ctx.mydelay(1000);
    }
    return true;
}

} // namespace

// Draws from the back of the caller's bag, so no entry comes round again until the bag is used up.
// With a repertoire of six, one run of four leaves two for the next, which then refills.
std::string nextLinuxGhostCommand(std::vector<std::string>& bag, RandomSource& random) {
    if (bag.empty()) {
        bag = linuxGhostCommands();
        std::shuffle(bag.begin(), bag.end(), random.engine());
    }
    std::string line = bag.back();
    bag.pop_back();
    return line;
}

bool runLinuxGhostShell(LinuxShell& shell) {
    GuestContext& ctx = shell.context();
    static const std::vector<std::string> noHistory;
    for (int i = 0; i < kLinuxGhostCommandsPerRun; ++i) {
        if (shell.interrupted()) return true;
        shell.drawPrompt();
        if (i > 0 && !think(shell)) return true;
        const std::string line = nextLinuxGhostCommand(shell.memory().ghostBag, ctx.random());
        ctx.typeSlow(line, true);
        if (shell.interrupted()) return true;
        const std::size_t blank = line.find(' ');
        // Without a blank, find() gives npos and substr() takes the whole line as the word.
        const std::string word = lowerAscii(std::string_view(line).substr(0, blank));
        const std::string_view args =
            blank == std::string::npos ? std::string_view() : std::string_view(line).substr(blank + 1);
        // The ghost's commands never end the shell.
        shell.executeCommand(word, args, noHistory);
    }
    shell.drawPrompt();
    if (!think(shell)) return true;
    ctx.typeSlow("boot dos", true);
    if (ctx.keyboard().keypressed() || ctx.stopping()) return true;
    return ctx.delayInterrupted();
}
