// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The texts of the Psion frame and the ghost's way out of an idle program.
#include <array>
#include <string_view>

#include "QLGhost.hpp"

struct PsionTexts {
    static constexpr std::array<std::string_view, 4> keyBox = {"HELP      F1", "PROMPTS   F2", "COMMANDS  F3",
                                                               "CANCEL   ESC"};
    // The key box splits its lines after this many characters.
    static constexpr std::size_t keyBoxSplit = 10;
    static constexpr std::string_view loading = "LOADING ";
    static constexpr std::string_view version = "version 2.35";
    // The copyright line of the loading screen (30 characters).
    static constexpr std::string_view copyright = "Copyright \xA9 1984 PSION SYSTEMS";
    static constexpr std::string_view abacusName = "QL ABACUS";
    static constexpr std::string_view abacusSubtitle = "spreadsheet";
    static constexpr std::string_view easelName = "QL EASEL";
    static constexpr std::string_view easelSubtitle = "business graphics";
};

// Two Escapes (a help panel, an open question or menu), then F3, Q and Enter: either program
// ends. The demonstration follows it.
const QLGhostScript& psLeaveIdleProgram();
