// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The keys both Psion programs answer alike: the open question, Zap and Quit waiting for Enter,
// F1 to F3, the menu's shared commands, and loading and saving a document. `Texts` is the
// program's own text table (AbacusTexts, EaselTexts); the program passes in what differs.
#include <string>
#include <string_view>

#include "DOSKeyboard.hpp"
#include "PsionHost.hpp"
#include "PsionState.hpp"
#include "PsionText.hpp"

// Opens a question on the input line with `suggestion` proposed as the answer.
inline void psAsk(PsState& ui, PsAsk question, std::string_view prompt, std::string suggestion) {
    ui.mode = PsMode::asking(question, std::string(prompt));
    ui.input = std::move(suggestion);
    ui.suggestion = true;
}

// A character typed at rest: '"' opens the text entry under `textPrompt`, a blank does
// nothing, any other starts an entry under `prompt` with the character; true for the last.
inline bool psStartEntry(PsState& ui, unsigned char c, std::string_view textPrompt, std::string_view prompt) {
    if (c == '"') {
        ui.mode = PsMode::input(std::string(textPrompt));
        ui.input.clear();
        return false;
    }
    if (c == ' ') return false;
    ui.mode = PsMode::input(std::string(prompt));
    ui.input.assign(1, static_cast<char>(c));
    return true;
}

// A key while a question is open: Enter hands the answer to `answer(question, text)`.
template <typename Answer> void psAskKey(PsState& ui, const DOSKey& key, Answer answer) {
    const PsAsk question = ui.mode.ask;
    if (psEdit(ui, key)) {
        ui.mode = PsMode::idle();
        answer(question, ui.input);
        ui.input.clear();
    }
}

// A key while Zap or Quit waits: true for a confirmed Quit; a confirmed Zap calls `zap` and
// forgets the file's name.
template <typename Zap> bool psConfirmKey(PsState& ui, const DOSKey& key, Zap zap) {
    const PsConfirm what = ui.mode.confirm;
    ui.mode = PsMode::idle();
    ui.message.clear();
    if (key.kind != DOSKey::Kind::enter) return false;
    if (what == PsConfirm::quit) return true;
    zap();
    ui.file.clear();
    return false;
}

// F1 shows the help, F2 the control area or not, F3 the menu; false for any other key.
template <typename Texts> bool psFunctionKey(PsionHost& host, PsState& ui, DOSExtendedKey key) {
    switch (key) {
    case DOSExtendedKey::f1:
        host.help(Texts::help());
        return true;
    case DOSExtendedKey::f2:
        ui.showControl = !ui.showControl;
        return true;
    case DOSExtendedKey::f3:
        ui.mode = PsMode::menu();
        return true;
    default:
        return false;
    }
}

// A key in the menu: F1 is the help; a letter is the program's own command when `command(letter)`
// takes it, else Zap, Quit, Load, Save and Print as both programs have them.
template <typename Texts, typename Command>
void psMenuKey(PsionHost& host, PsState& ui, const DOSKey& key, Command command) {
    ui.mode = PsMode::idle();
    if (key.isExtended(DOSExtendedKey::f1)) {
        host.help(Texts::help());
        return;
    }
    if (!key.isChar()) return;
    const unsigned char letter = psion::upper(key.value);
    if (command(letter)) return;
    switch (letter) {
    case 'Z':
        ui.mode = PsMode::confirming(PsConfirm::zap);
        ui.message = Texts::zapConfirm;
        break;
    case 'Q':
        ui.mode = PsMode::confirming(PsConfirm::quit);
        ui.message = Texts::quitConfirm;
        break;
    case 'L':
        psAsk(ui, PsAsk::load, Texts::filePrompt, std::string(Texts::loadSuggestion));
        break;
    case 'S':
        psAsk(ui, PsAsk::save, Texts::filePrompt,
              ui.file.empty() ? std::string(Texts::saveSuggestion) : ui.file);
        break;
    case 'P':
        ui.message = Texts::printMessage;
        break;
    default:
        ui.message = Texts::notAvailable;
        break;
    }
}

// The cartridge file an answer names: lower case, with the program's ending.
template <typename Texts> std::string psFileName(std::string_view trimmed) {
    std::string name = psion::lower(trimmed);
    if (!psion::endsWith(name, Texts::fileEnding)) name += Texts::fileEnding;
    return name;
}

// Saves under `name` and makes it the run's file; "Drive full" when it does not fit.
template <typename Texts>
void psSaveAs(PsionHost& host, PsState& ui, const std::string& name, QLCartContent content) {
    if (psSave(host, name, std::move(content)))
        ui.file = name;
    else
        ui.message = Texts::driveFull;
}

// The document `name` of the program's kind from the cartridge, after the drive's noise, and
// made the run's file; none, with "File not found", when the cartridge has no such document.
template <typename Texts, typename Content>
const Content* psLoad(PsionHost& host, PsState& ui, const std::string& name) {
    host.whirr(1500);
    QLCartridge& cart = host.cartridge();
    const auto index = cart.findFile(name);
    const Content* document = index ? cart.files[*index].content.template as<Content>() : nullptr;
    if (document)
        ui.file = name;
    else
        ui.message = std::string(Texts::fileNotFound) + name;
    return document;
}
