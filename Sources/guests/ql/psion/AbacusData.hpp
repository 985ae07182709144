// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The texts and the demonstration sheet of Abacus.
#include <string>
#include <string_view>
#include <vector>

#include "AbacusFormula.hpp"
#include "PsionState.hpp"
#include "QLGhost.hpp"

// The demonstration accounts sheet (37 cells), the content of the cartridge's accounts_aba.
const QLSheet& qlAccountsSheet();

struct AbacusTexts {
    static const std::vector<std::string>& menuItems(); // the sixteen COMMANDS items
    static const std::vector<std::string>& help();      // the six help lines
    // MOVE, DATA or FORMULA, TEXT; none highlighted.
    static const std::vector<PsControlBox>& boxes();

    static constexpr std::string_view menuTitle = "COMMANDS";
    static constexpr std::string_view textPrompt = "text> \"";
    static constexpr std::string_view valuePrompt = "value> ";
    static constexpr std::string_view formulaPrompt = "formula> ";
    static constexpr std::string_view gotoPrompt = "goto> ";
    static constexpr std::string_view filePrompt = "file> ";
    static constexpr std::string_view zapConfirm = "Zap: ENTER clears the grid, ESC cancels";
    static constexpr std::string_view quitConfirm = "Quit: ENTER leaves Abacus, ESC stays";
    static constexpr std::string_view printMessage = "Print: the printer is not responding";
    static constexpr std::string_view notAvailable = "Not available in this version";
    static constexpr std::string_view invalidRef = "Invalid cell reference";
    static constexpr std::string_view driveFull = "Drive full";
    static constexpr std::string_view fileNotFound = "File not found: ";
    static constexpr std::string_view loadSuggestion = "accounts_aba";
    static constexpr std::string_view saveSuggestion = "sheet_aba";
    static constexpr std::string_view gotoSuggestion = "A1";
    static constexpr std::string_view fileEnding = "_aba";
};

// The ghost's Abacus part of the demonstration: start Abacus, load the accounts, change a
// sales figure, quit.
QLGhostScript abacusGhost();
