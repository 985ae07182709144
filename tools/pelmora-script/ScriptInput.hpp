// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The keys a script types: plain text (a line end is Enter) and {TOKEN}s.
#include <string>
#include <string_view>
#include <vector>

#include "DOSKeyboard.hpp"

struct ScriptStep {
    enum class Kind { key, idle, ahead };
    Kind kind = Kind::key;
    DOSKey key;
    double seconds = 0; // idle
};

// Parses a whole script. Brace text that is no token is typed as it stands.
std::vector<ScriptStep> parseScript(std::string_view text);
// What the input understands, every {TOKEN} with a line on its use, for --help.
std::string scriptTokenHelp();
