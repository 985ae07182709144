// SPDX-License-Identifier: GPL-2.0-or-later
// The ghost mouse's scripts; waits are nominal milliseconds before the warp rule.
#include "W95Session.hpp"

namespace {

using S = W95GhostStep::Kind;
using T = W95GhostTarget::Kind;

// Only a wait has a duration; the other steps carry 0 and get their timing from the waits around
// them.
W95GhostStep wait(int ms) {
    return {S::wait, ms, {}};
}
// The label picks one target among several of a kind; kinds such as startButton are used without
// one.
W95GhostStep move(T kind, std::string label = {}) {
    return {S::move, 0, {kind, std::move(label)}};
}
W95GhostStep click() {
    return {S::click, 0, {}};
}
W95GhostStep doubleClick() {
    return {S::doubleClick, 0, {}};
}
W95GhostStep escape() {
    return {S::escape, 0, {}};
}

} // namespace

// Menu items are only moved to, with a wait for each, and a click on the empty desktop follows.
// Each click or double click has a short wait between it and the move before it. The waits add up
// to 12,600 ms.
const std::vector<W95GhostStep>& W95GhostScripts::boot() {
    static const std::vector<W95GhostStep> steps = {
        wait(3800), move(T::dialogButton, "Cancel"),
        wait(300),  click(),
        wait(900),  move(T::startButton),
        wait(250),  click(),
        wait(700),  move(T::startItem, "Programs"),
        wait(900),  move(T::subItem, "Accessories"),
        wait(1100), move(T::desktopEmpty),
        wait(250),  click(),
        wait(700),  move(T::desktopIcon, "My Computer"),
        wait(300),  doubleClick(),
        wait(1300), move(T::windowItem, "Ms-dos (C:)"),
        wait(300),  doubleClick(),
        wait(1800),
    };
    return steps;
}

// Starts with a move and no wait of its own; boot() already ends with a wait of 1800 ms.
const std::vector<W95GhostStep>& W95GhostScripts::bootLaunchEnding() {
    static const std::vector<W95GhostStep> steps = {move(T::anyProgram), wait(500), doubleClick(),
                                                    wait(1500)};
    return steps;
}

// Two Escapes 300 ms apart, so that two nested things can be closed one after the other.
const std::vector<W95GhostStep>& W95GhostScripts::idle() {
    static const std::vector<W95GhostStep> steps = {wait(400), escape(), wait(300), escape(), wait(600)};
    return steps;
}

// Reaches its menu item by moves alone and clicks only the last one, then double-clicks a program.
// Its waits add up to 6450 ms.
const std::vector<W95GhostStep>& W95GhostScripts::idleLaunchEnding() {
    static const std::vector<W95GhostStep> steps = {
        move(T::startButton),
        wait(250),
        click(),
        wait(700),
        move(T::startItem, "Programs"),
        wait(800),
        move(T::subItem, "Accessories"),
        wait(500),
        move(T::subItem, "Windows Explorer"),
        wait(400),
        click(),
        wait(1800),
        move(T::anyProgram),
        wait(500),
        doubleClick(),
        wait(1500),
    };
    return steps;
}

// The wait of 1500 ms after the menu click leaves time for the dialog whose "Yes" button is the
// next target.
const std::vector<W95GhostStep>& W95GhostScripts::shutDownEnding() {
    static const std::vector<W95GhostStep> steps = {
        move(T::startButton),
        wait(250),
        click(),
        wait(800),
        move(T::startItem, "Shut Down..."),
        wait(400),
        click(),
        wait(1500),
        move(T::dialogButton, "Yes"),
        wait(400),
        click(),
        wait(1500),
    };
    return steps;
}
