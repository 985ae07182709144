// SPDX-License-Identifier: GPL-2.0-or-later
#include "EaselProgram.hpp"

#include <algorithm>
#include <cmath>

#include "EaselData.hpp"
#include "PsionKeys.hpp"
#include "PsionText.hpp"

namespace {

using T = EaselTexts;

int labelCount(const EaselState& s) {
    return static_cast<int>(s.doc.labels.size());
}

void menuKey(PsionHost& host, EaselState& s, const DOSKey& key) {
    // Handles the letters whose action is Easel's own; false reports any other letter as not
    // taken.
    psMenuKey<T>(host, s.ui, key, [&s](unsigned char letter) {
        switch (letter) {
        case 'C':
            s.ui.mode = PsMode::change();
            return true;
        case 'N':
            psAsk(s.ui, PsAsk::newdata, T::namePrompt,
                  std::string(T::newSetPrefix) + std::to_string(s.doc.sets.size() + 1));
            return true;
        case 'V':
            psAsk(s.ui, PsAsk::view, T::viewPrompt, s.doc.currentSet().name);
            return true;
        default:
            return false;
        }
    });
}

void changeKey(EaselState& s, const DOSKey& key) {
    // Set before the switch, so a key that picks nothing leaves the CHANGE menu, and a question
    // opened below is not cancelled again.
    s.ui.mode = PsMode::idle();
    if (!key.isChar()) return;
    switch (psion::upper(key.value)) {
    case 'F':
        psAsk(s.ui, PsAsk::format, T::formatPrompt, std::to_string(s.doc.format));
        break;
    case 'T':
        psAsk(s.ui, PsAsk::title, T::titlePrompt, s.doc.title);
        break;
    default:
        s.ui.message = T::notAvailable;
        break;
    }
}

void idleKey(PsionHost& host, EaselState& s, const DOSKey& key) {
    s.ui.message.clear();
    if (key.isChar()) {
        const unsigned char c = key.value;
        const bool number = psion::isNumeric(c) || c == '.' || c == '-';
        // The crosswire appears when the character really starts an entry.
        if (psStartEntry(s.ui, c, T::titleEntryPrompt, number ? T::numberPrompt : T::formulaPrompt))
            s.showCross = true;
        return;
    }
    if (key.kind == DOSKey::Kind::tab) {
        // TAB wraps from the last point to the first, with twelve labels from 11 to 0, while the
        // arrow keys stop at the ends. The remainder is defined because a document has at least
        // one label.
        s.cross = (s.cross + 1) % labelCount(s);
        s.showCross = true;
        return;
    }
    if (key.kind != DOSKey::Kind::extended || psFunctionKey<T>(host, s.ui, key.extendedKey())) return;
    switch (key.extendedKey()) {
    case DOSExtendedKey::left:
        s.cross = std::max(s.cross - 1, 0);
        s.showCross = true;
        break;
    case DOSExtendedKey::right:
        s.cross = std::min(s.cross + 1, labelCount(s) - 1);
        s.showCross = true;
        break;
    case DOSExtendedKey::f4:
        // Makes the figure absent, which differs from zero; the point and its label stay.
        s.doc.currentSet().values[static_cast<std::size_t>(s.cross)] = std::nullopt;
        break;
    case DOSExtendedKey::f5:
        // The new point goes right after the crosswire, which then moves onto it. From the last
        // point the index equals the number of labels, so the point is appended.
        s.doc.insertPoint(s.cross + 1);
        s.cross += 1;
        break;
    default:
        break;
    }
}

// The prompt chosen when the entry began tells whether the input is a title, a figure or a
// formula.
void enterEntry(EaselState& s) {
    const std::string& prompt = s.ui.mode.prompt;
    if (psion::startsWith(prompt, "text")) {
        s.doc.title = s.ui.input;
        return;
    }
    const std::string trimmed = psion::trimWhitespace(s.ui.input);
    if (psion::startsWith(prompt, "number")) {
        auto number = psion::readNumber(trimmed);
        // The charts draw finite figures only.
        if (!number || !std::isfinite(*number)) {
            // The old figure and the crosswire stay put, so the value can be typed again.
            s.ui.message = T::notANumber;
            return;
        }
        s.doc.currentSet().values[static_cast<std::size_t>(s.cross)] = *number;
        // Moving on lets a row of figures be typed one after another; at the last point the
        // crosswire stays there.
        s.cross = std::min(s.cross + 1, labelCount(s) - 1);
        return;
    }
    // A refused formula leaves the chart unchanged, so the message is the only effect.
    if (!easelFormula(s, trimmed)) s.ui.message = T::badFormula;
}

void entryKey(EaselState& s, const DOSKey& key) {
    psEntryKey(s.ui, key, psion::startsWith(s.ui.mode.prompt, "text"), [&s] { enterEntry(s); });
}

} // namespace

// Sends the key to the handler of the current mode. The confirm question alone can end Easel; the
// other modes return false.
bool easelKey(PsionHost& host, EaselState& s, const DOSKey& key) {
    switch (s.ui.mode.kind) {
    case PsMode::Kind::ask:
        psAskKey(s.ui, key,
                 [&](PsAsk question, const std::string& answer) { easelAnswer(host, s, question, answer); });
        return false;
    case PsMode::Kind::confirm:
        // The crosswire is reset with the document because points added by F5 are gone, and its
        // old index could lie past the last label.
        return psConfirmKey(s.ui, key, [&s] {
            s.doc = easelStartDoc();
            s.cross = 0;
        });
    case PsMode::Kind::menu:
        menuKey(host, s, key);
        return false;
    case PsMode::Kind::change:
        changeKey(s, key);
        return false;
    case PsMode::Kind::idle:
        idleKey(host, s, key);
        return false;
    case PsMode::Kind::input:
        entryKey(s, key);
        return false;
    }
    return false;
}

void easelAnswer(PsionHost& host, EaselState& s, PsAsk question, const std::string& answer) {
    const std::string trimmed = psion::trimWhitespace(answer);
    switch (question) {
    case PsAsk::load:
        // On a failed load the chart and crosswire stay as they were. After a successful one the
        // crosswire returns to 0, an index valid in any document.
        if (const auto* doc = psLoad<T, QLCartContent::Easel>(host, s.ui, psFileName<T>(trimmed))) {
            s.doc = doc->doc;
            s.cross = 0;
            s.showCross = false;
        }
        return;
    case PsAsk::save:
        psSaveAs<T>(host, s.ui, psFileName<T>(trimmed), QLCartContent::easel(s.doc));
        return;
    case PsAsk::format: {
        auto n = psion::readInteger(trimmed);
        // The range is checked on the number as read, before it is narrowed to int.
        if (n && *n >= 0 && *n <= 7)
            s.doc.format = static_cast<int>(*n);
        else
            s.ui.message = T::badFormat;
        return;
    }
    case PsAsk::title:
        // The title takes the answer as typed, blanks included, and an empty answer removes it.
        s.doc.title = answer;
        return;
    case PsAsk::newdata: {
        // Names are kept in lower case because formulas are lowered before their names are
        // searched for exactly.
        const std::string name = psion::lower(trimmed);
        if (name.empty()) return;
        // A name already in use selects that set, so no second set of the same name is added.
        if (auto set = s.doc.findSet(name))
            s.doc.current = *set;
        else
            s.doc.addSet(name);
        return;
    }
    case PsAsk::view: {
        if (auto set = s.doc.findSet(psion::lower(trimmed)))
            s.doc.current = *set;
        else
            s.ui.message = std::string(T::noFigures) + trimmed;
        return;
    }
    case PsAsk::goto_:
        return;
    }
}

bool easelFormula(EaselState& s, const std::string& text) {
    return easelApplyFormula(s.doc, text);
}

std::vector<PsControlBox> easelBoxes() {
    return T::boxes();
}

// Only the two menu modes have a menu to show; the others give nothing.
std::optional<PsMenu> easelMenu(const EaselState& s) {
    if (s.ui.mode.is(PsMode::Kind::menu)) return PsMenu{std::string(T::menuTitle), T::commands()};
    if (s.ui.mode.is(PsMode::Kind::change)) return PsMenu{std::string(T::changeTitle), T::changeItems()};
    return std::nullopt;
}

std::pair<std::string, std::string> easelStatus(const EaselState& s) {
    const int kind = easelChartKind(s.doc.format);
    const QLEaselSet& set = s.doc.currentSet();
    // Pie is tested first and so hides the set's own style. A set marked as a line reads "line"
    // even in a bar format, and in a line format all sets do.
    const char* style = kind == 7 ? "pie" : (kind == 3 || set.isLine) ? "line" : "bar 0";
    std::string first =
        "Format " + std::to_string(s.doc.format) + "     Figures: " + set.name + "     Style: " + style;
    // Stays in use for the idle mode, which has no text of its own in the switch.
    const char* mode = "View Data";
    switch (s.ui.mode.kind) {
    case PsMode::Kind::ask:
    case PsMode::Kind::confirm:
    case PsMode::Kind::menu:
    case PsMode::Kind::change:
        mode = "Command";
        break;
    case PsMode::Kind::input:
        mode = "Enter Data";
        break;
    case PsMode::Kind::idle:
        break;
    }
    std::string second = std::string("Mode: ") + mode + "          Memory used: 23%          " + s.ui.file;
    return {first, second};
}
