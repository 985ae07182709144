// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The ghost's scripts as data: the steps every ghost session starts with, the text-view
// excursion it takes half the time, and the launch it ends with.
#include <vector>

#include "GemTypes.hpp"

namespace GemGhostSteps {
GemGhostStep wait(int ms);
GemGhostStep move(GemTarget target);
GemGhostStep drag(int dx, int dy);
GemGhostStep click();
GemGhostStep doubleClick();

GemTarget deskIcon(int index);
GemTarget menuTitle(const char* title);
GemTarget menuItem(const char* title, const char* item);
GemTarget dialogButton(const std::string& caption);
GemTarget topEntry(const char* name);
GemTarget plain(GemTarget::Kind kind);
} // namespace GemGhostSteps

// Drive A, the desk information, the control panel and its key click.
const std::vector<GemGhostStep>& gemGhostOpening();
// The text view and back.
const std::vector<GemGhostStep>& gemGhostTextView();
// Drag the window by (dx, dy), open GAMES and start a program.
std::vector<GemGhostStep> gemGhostLaunch(int dx, int dy);
