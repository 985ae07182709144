// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The texts and the demonstration chart of Easel.
#include <string>
#include <string_view>
#include <vector>

#include "PsionState.hpp"

// Besides being used directly, this type is the template argument of the shared helpers, such as
// psMenuKey, psLoad and psFileName. They can look up members by name, so a member with no direct
// use in Easel's own code may still be needed, and renaming one can break the helpers.
struct EaselTexts {
    static const std::vector<std::string>& months();
    static const std::vector<std::string>& help();     // the seven help lines
    static const std::vector<std::string>& commands(); // the fifteen COMMANDS items
    static const std::vector<std::string>& changeItems();
    // CROSSWIRES, NUMBER, TEXT, FORMULA; never highlighted.
    static const std::vector<PsControlBox>& boxes();

    static constexpr std::string_view menuTitle = "COMMANDS";
    static constexpr std::string_view changeTitle = "CHANGE";
    static constexpr std::string_view startSetName = "figures";
    // The start of this prompt is read back when the entry ends: "number" means that the input is
    // a figure for the current cell.
    static constexpr std::string_view numberPrompt = "number> ";
    // An entry whose prompt starts with neither "text" nor "number" is treated as a formula.
    static constexpr std::string_view formulaPrompt = "formula> ";
    // Has to begin with "text", which marks the entry as the chart's title.
    static constexpr std::string_view titleEntryPrompt = "text> \"";
    static constexpr std::string_view filePrompt = "file> ";
    static constexpr std::string_view namePrompt = "name> ";
    static constexpr std::string_view viewPrompt = "view> ";
    static constexpr std::string_view formatPrompt = "format> ";
    static constexpr std::string_view titlePrompt = "text> ";
    static constexpr std::string_view zapConfirm = "Zap: ENTER clears the graph, ESC cancels";
    static constexpr std::string_view quitConfirm = "Quit: ENTER leaves Easel, ESC stays";
    static constexpr std::string_view printMessage = "Print: the printer is not responding";
    static constexpr std::string_view notAvailable = "Not available in this version";
    static constexpr std::string_view notANumber = "Not a number";
    static constexpr std::string_view badFormula = "Formula not understood";
    static constexpr std::string_view fileNotFound = "File not found: ";
    static constexpr std::string_view driveFull = "Drive full";
    static constexpr std::string_view badFormat = "Formats are 0 to 7";
    // Ends in a blank because the name asked for is appended directly.
    static constexpr std::string_view noFigures = "No figures called ";
    static constexpr std::string_view loadSuggestion = "chart_grf";
    static constexpr std::string_view saveSuggestion = "chart2_grf";
    // The number of sets plus one follows this prefix, so a chart with one set suggests "data2".
    static constexpr std::string_view newSetPrefix = "data";
    static constexpr std::string_view fileEnding = "_grf";
};
