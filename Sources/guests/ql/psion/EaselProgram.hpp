// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Easel, the business-graphics program: its state, its keys and its answers. Drawing is
// EaselScreen.
#include <string>
#include <utility>
#include <vector>

#include "DOSKeyboard.hpp"
#include "EaselDocument.hpp"
#include "PsionHost.hpp"
#include "PsionState.hpp"

struct EaselState {
    PsState ui;
    QLEaselDoc doc = easelStartDoc();
    int cross = 0; // the label under the crosswire
    bool showCross = false;
};

// Handles one key; true when Easel is to end. Passes on what the help panel and the
// microdrive throw.
bool easelKey(PsionHost& host, EaselState& state, const DOSKey& key);
// Carries out an answered question.
void easelAnswer(PsionHost& host, EaselState& state, PsAsk question, const std::string& answer);
// Applies a formula typed on the input line; false, nothing changed, when it does not read.
bool easelFormula(EaselState& state, const std::string& text);

// The four control boxes, the menu for the mode (none while no menu is open) and the two
// status lines.
std::vector<PsControlBox> easelBoxes();
std::optional<PsMenu> easelMenu(const EaselState& state);
std::pair<std::string, std::string> easelStatus(const EaselState& state);
