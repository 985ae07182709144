// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Abacus, the spreadsheet: its state, its keys and its answers. Drawing is AbacusScreen.
#include <string>
#include <utility>
#include <vector>

#include "AbacusFormula.hpp"
#include "DOSKeyboard.hpp"
#include "PsionHost.hpp"
#include "PsionState.hpp"

// One run of Abacus; the cursor always lies in the visible 8 columns by 15 rows.
struct AbacusState {
    PsState ui;
    QLSheet cells;
    int col = 0;  // 0 to 63
    int row = 1;  // 1 to 255
    int left = 0; // first visible column
    int top = 1;  // first visible row

    static constexpr int visibleColumns = 8;
    static constexpr int visibleRows = 15;
};

// Handles one key; true when Abacus is to end. Passes on what the help panel and the
// microdrive throw.
bool abacusKey(PsionHost& host, AbacusState& state, const DOSKey& key);
// Carries out an answered Go To, Load or Save.
void abacusAnswer(PsionHost& host, AbacusState& state, PsAsk question, const std::string& answer);
// Moves the cursor, limited to the sheet, and scrolls the window after it.
void abacusMove(AbacusState& state, int dc, int dr);

// The three control boxes, highlighted by the mode.
std::vector<PsControlBox> abacusBoxes(const AbacusState& state);
PsMenu abacusMenu();
// The two status lines; the formula value comes from this display's evaluator.
std::pair<std::string, std::string> abacusStatus(const AbacusState& state, AbacusEvaluator& values);
// The extent of the sheet ("G10") and the memory figure of the status line.
std::string abacusExtent(const QLSheet& cells);
int abacusMemoryLeft(const QLSheet& cells);
