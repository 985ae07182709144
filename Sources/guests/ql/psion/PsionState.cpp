// SPDX-License-Identifier: GPL-2.0-or-later
#include "PsionState.hpp"

// Applies keys to the input line and keeps mode, input and message of a PsState in step. psEdit
// serves questions and leaves the mode open on Enter, so that psAskKey can close it and pass the
// answer on; psEntryKey serves entries and closes them itself. psDropUnfinished abandons whatever
// is open, and psInputText picks the text to show for the mode.
bool psEdit(PsState& ui, const DOSKey& key) {
    switch (key.kind) {
    case DOSKey::Kind::character:
        if (ui.suggestion) {
            ui.input.clear();
            ui.suggestion = false;
        }
        ui.input.push_back(static_cast<char>(key.value));
        return false;
    case DOSKey::Kind::backspace:
        // A suggestion goes as a whole; after that, single characters are removed.
        if (ui.suggestion)
            ui.input.clear();
        else if (!ui.input.empty())
            ui.input.pop_back();
        ui.suggestion = false;
        return false;
    case DOSKey::Kind::enter:
        return true;
    case DOSKey::Kind::escape:
        ui.mode = PsMode::idle();
        ui.input.clear();
        return false;
    default:
        return false;
    }
}

void psEntryKey(PsState& ui, const DOSKey& key, bool textEntry, const std::function<void()>& store) {
    switch (key.kind) {
    case DOSKey::Kind::character:
        ui.input.push_back(static_cast<char>(key.value));
        break;
    case DOSKey::Kind::backspace:
        if (!ui.input.empty()) ui.input.pop_back();
        // Deleting the last character ends an ordinary entry, while a text entry stays open, as it
        // starts out empty.
        if (ui.input.empty() && !textEntry) ui.mode = PsMode::idle();
        break;
    case DOSKey::Kind::escape:
        ui.mode = PsMode::idle();
        ui.input.clear();
        break;
    case DOSKey::Kind::enter:
        // Runs before the input is cleared, so store can still read it; a mode that store sets is
        // overwritten by idle.
        store();
        ui.mode = PsMode::idle();
        ui.input.clear();
        break;
    default:
        break;
    }
}

void psDropUnfinished(PsState& ui) {
    // Returning here keeps a message shown at rest.
    if (ui.mode.is(PsMode::Kind::idle)) return;
    // A confirmation's question stands in the message.
    if (ui.mode.is(PsMode::Kind::confirm)) ui.message.clear();
    ui.mode = PsMode::idle();
    ui.input.clear();
    ui.suggestion = false;
}

std::string psInputText(const PsState& ui) {
    switch (ui.mode.kind) {
    case PsMode::Kind::input:
    case PsMode::Kind::ask:
        return ui.mode.prompt + ui.input;
    case PsMode::Kind::confirm:
    case PsMode::Kind::idle:
        return ui.message;
    case PsMode::Kind::menu:
        return "COMMAND";
    case PsMode::Kind::change:
        return "COMMAND Change: Format or Text";
    }
    return {};
}
