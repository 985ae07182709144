// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The QL's own ghost writer: a script of typing steps, played key by key through
// QLSession::readKey while the ghost drives the QL.
#include <string>
#include <vector>

#include "DOSKeyboard.hpp"

struct QLGhostAction {
    enum class Kind { type, key, wait };
    Kind kind = Kind::wait;
    std::string text; // type: the characters to type, one by one
    DOSKey key;       // key: the key to press
    int ms = 0;       // wait: nominal milliseconds (QL delay rule)

    static QLGhostAction type(std::string t) { return {Kind::type, std::move(t), {}, 0}; }
    static QLGhostAction press(DOSKey k) { return {Kind::key, {}, k, 0}; }
    static QLGhostAction wait(int nominalMs) { return {Kind::wait, {}, {}, nominalMs}; }
    bool operator==(const QLGhostAction&) const = default;
};

using QLGhostScript = std::vector<QLGhostAction>;

// The demonstration from the SuperBASIC prompt: the cartridge, the colour demo, a typed program,
// then one office program, then CALL 0. `showEasel` picks Easel or (false) Abacus for step 9;
// `abacus` is the Abacus part.
QLGhostScript qlGhostDemo(bool showEasel, const QLGhostScript& abacus);
// The Easel part of the demonstration.
const QLGhostScript& qlEaselGhost();
