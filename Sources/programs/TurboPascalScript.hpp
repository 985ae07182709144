// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the Turbo Pascal demonstration shows: the program it types, the units its compile
// dialog counts through and its three pull-down menus.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "TurboPascalScreen.hpp"

enum class TPResult { completed, aborted };

struct TPCompileUnit {
    std::string_view name;
    int lines;
};

// The 25 source lines, built on first use.
const std::vector<std::string>& tpPelmSource();

inline constexpr std::array<TPCompileUnit, 4> tpCompileUnits = {{
    {"PELMUNIT.PAS", 412},
    {"UTIL.PAS", 287},
    {"DATEUTIL.PAS", 156},
    {"PELM.PAS", 987},
}};

inline constexpr std::string_view tpWelcomeStatus =
    "Welcome to Turbo Pascal.  Press F10 to activate the menus.";

const TPMenu& tpFileMenu();
const TPMenu& tpCompileMenu();
const TPMenu& tpRunMenu();
