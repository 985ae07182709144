// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
// The input-line state both Psion programs share, and the question editor over it.
// Texts are Latin-1, one byte per character.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DOSKeyboard.hpp"

// The question being answered.
enum class PsAsk : std::uint8_t { load, save, goto_, format, title, newdata, view };
// The action waiting for Enter.
enum class PsConfirm : std::uint8_t { zap, quit };

// What the input line is doing.
struct PsMode {
    enum class Kind : std::uint8_t { input, ask, confirm, idle, menu, change };
    Kind kind = Kind::idle;
    std::string prompt; // input and ask
    PsAsk ask = PsAsk::load;
    PsConfirm confirm = PsConfirm::zap;

    static PsMode idle() { return {}; }
    static PsMode menu() { return {Kind::menu, {}, PsAsk::load, PsConfirm::zap}; }
    static PsMode change() { return {Kind::change, {}, PsAsk::load, PsConfirm::zap}; }
    static PsMode input(std::string prompt) {
        return {Kind::input, std::move(prompt), PsAsk::load, PsConfirm::zap};
    }
    static PsMode asking(PsAsk ask, std::string prompt) {
        return {Kind::ask, std::move(prompt), ask, PsConfirm::zap};
    }
    static PsMode confirming(PsConfirm what) { return {Kind::confirm, {}, PsAsk::load, what}; }
    bool is(Kind k) const { return kind == k; }
    bool operator==(const PsMode&) const = default;
};

struct PsState {
    PsMode mode;
    std::string input;
    // `input` holds a proposed answer: the first typed character replaces it.
    bool suggestion = false;
    std::string message;
    bool showControl = true;
    // The cartridge file last loaded or saved in this run.
    std::string file;
};

// Edits the answer of an open question; true for Enter. Escape closes the question.
bool psEdit(PsState& ui, const DOSKey& key);
// A key on the entry line of a cell or a figure: a character is added, Backspace takes one back
// and, unless `textEntry`, leaves the entry once it is empty; Escape leaves it; Enter calls
// `store` and leaves it.
void psEntryKey(PsState& ui, const DOSKey& key, bool textEntry, const std::function<void()>& store);

// The user takes over from the ghost: the entry, question, menu or confirmation it left open
// goes, as Escape would close it; what it finished stays.
void psDropUnfinished(PsState& ui);

// What the input line shows for the mode.
std::string psInputText(const PsState& ui);

// One box of a program's control area.
struct PsControlBox {
    std::string title, second, third;
    bool highlighted = false;
};
// The command menu shown in place of the boxes.
struct PsMenu {
    std::string title;
    std::vector<std::string> items;
};
