// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How the shell reaches a guest or a DOS program: a row of the entry table, by name. The entry
// builds the session on the GuestContext, runs it and says how it ended; what follows an end
// (the restart, the banner) is the shell's.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GuestContext.hpp"
#include "GuestDescriptor.hpp"
#include "Text.hpp"

// The words after a command's verb.
using Params = std::vector<std::string>;

// Whether a parameter is one of `words` (given in upper case), in any case.
inline bool hasWord(const Params& params, std::initializer_list<std::string_view> words) {
    return std::any_of(params.begin(), params.end(), [&](const std::string& p) {
        const std::string upper = Text::asciiUpper(p);
        return std::find(words.begin(), words.end(), upper) != words.end();
    });
}

enum class GuestEnd {
    stopped,   // the machine is stopping: nothing more is shown
    returned,  // back at the prompt as the guest left the screen
    banner,    // back at the prompt under the DOS banner
    takeover,  // a person's key ended the ghost's run: it stays for the prompt, then the banner
    restartPC, // the PC starts again into DOS
};

struct GuestEntry {
    std::string name;
    // Called on the worker. A row may keep what its guest remembers between runs.
    std::function<GuestEnd(GuestContext&, const Params&)> enter;
    // A guest system's row says who it is; a DOS program's has none.
    std::optional<GuestDescriptor> guest = std::nullopt;
};

using GuestEntries = std::vector<GuestEntry>;

// The guests among the rows, in table order.
inline GuestRoster rosterOf(const GuestEntries& entries) {
    GuestRoster roster;
    for (const GuestEntry& entry : entries)
        if (entry.guest) roster.push_back(*entry.guest);
    return roster;
}
