// SPDX-License-Identifier: GPL-2.0-or-later
#include "AbacusProgram.hpp"

#include <algorithm>

#include "AbacusData.hpp"
#include "PsionKeys.hpp"
#include "PsionText.hpp"

namespace {

using T = AbacusTexts;

std::string cursorName(const AbacusState& s) {
    return abCellName(s.col, s.row);
}

// The kind of entry is kept nowhere but in the prompt, so the text prompt has to begin with "text"
// and the value and formula prompts must not.
bool isTextEntry(const PsMode& mode) {
    return psion::startsWith(mode.prompt, "text");
}

// Cursor and window are reset together, which keeps the cursor inside the visible part of the
// sheet.
void home(AbacusState& s) {
    s.col = 0;
    s.row = 1;
    s.left = 0;
    s.top = 1;
}

// The file name a Load or Save answer stands for.
std::string abacusFileName(const std::string& answer) {
    return psFileName<T>(psion::trimBlanks(answer));
}

// Turns the finished input into the cell under the cursor. A blank text entry erases the cell,
// while a blank value or formula entry leaves the old content in place.
void storeEntry(AbacusState& s) {
    const std::string name = cursorName(s);
    const std::string trimmed = psion::trimBlanks(s.ui.input);
    if (isTextEntry(s.ui.mode)) {
        // The trimmed copy only decides whether the entry is blank; the text is stored as typed,
        // with its leading and trailing blanks.
        if (trimmed.empty())
            s.cells.erase(name);
        else
            s.cells[name] = QLCell::makeText(s.ui.input);
        return;
    }
    // The whole input decides between number and formula, not the prompt chosen by its first
    // character: anything readNumber refuses is kept as a formula, without a syntax check here.
    if (auto number = psion::readNumber(trimmed))
        s.cells[name] = QLCell::makeNum(*number);
    else if (!trimmed.empty())
        s.cells[name] = QLCell::makeFormula(trimmed);
}

void idleKey(PsionHost& host, AbacusState& s, const DOSKey& key) {
    // A message from an earlier command stays up until the next key pressed in this mode.
    s.ui.message.clear();
    if (key.isChar()) {
        const unsigned char c = key.value;
        // The first character picks just the prompt: a digit, point or sign shows the value
        // prompt, other characters the formula prompt unless psStartEntry takes them as text.
        const bool value = psion::isNumeric(c) || c == '.' || c == '-' || c == '+';
        psStartEntry(s.ui, c, T::textPrompt, value ? T::valuePrompt : T::formulaPrompt);
        return;
    }
    if (key.kind == DOSKey::Kind::tab) {
        abacusMove(s, 1, 0);
        return;
    }
    // The shared function keys get the first look; a key they accept never reaches the switch
    // below.
    if (key.kind != DOSKey::Kind::extended || psFunctionKey<T>(host, s.ui, key.extendedKey())) return;
    switch (key.extendedKey()) {
    case DOSExtendedKey::up:
        abacusMove(s, 0, -1);
        break;
    case DOSExtendedKey::down:
        abacusMove(s, 0, 1);
        break;
    case DOSExtendedKey::left:
        abacusMove(s, -1, 0);
        break;
    case DOSExtendedKey::right:
        abacusMove(s, 1, 0);
        break;
    case DOSExtendedKey::f4:
        s.ui.message = T::notAvailable;
        break;
    case DOSExtendedKey::f5:
        psAsk(s.ui, PsAsk::goto_, T::gotoPrompt, std::string(T::gotoSuggestion));
        break;
    default:
        break;
    }
}

void menuKey(PsionHost& host, AbacusState& s, const DOSKey& key) {
    // Help is the one letter handled here; false tells psMenuKey that the letter was not taken.
    psMenuKey<T>(host, s.ui, key, [&](unsigned char letter) {
        if (letter != 'H') return false;
        host.help(T::help());
        return true;
    });
}

void entryKey(AbacusState& s, const DOSKey& key) {
    psEntryKey(s.ui, key, isTextEntry(s.ui.mode), [&s] { storeEntry(s); });
}

} // namespace

// The mode selects the handler. Confirm is the one mode whose result is passed on, so Abacus can
// end from there and from no other mode.
bool abacusKey(PsionHost& host, AbacusState& s, const DOSKey& key) {
    switch (s.ui.mode.kind) {
    case PsMode::Kind::input:
        entryKey(s, key);
        return false;
    case PsMode::Kind::idle:
    case PsMode::Kind::change:
        idleKey(host, s, key);
        return false;
    case PsMode::Kind::menu:
        menuKey(host, s, key);
        return false;
    case PsMode::Kind::confirm:
        // The callback is the clearing action of a confirmed question; the cursor goes home with
        // it.
        return psConfirmKey(s.ui, key, [&s] {
            s.cells.clear();
            home(s);
        });
    case PsMode::Kind::ask:
        psAskKey(s.ui, key,
                 [&](PsAsk question, const std::string& answer) { abacusAnswer(host, s, question, answer); });
        return false;
    }
    return false;
}

void abacusAnswer(PsionHost& host, AbacusState& s, PsAsk question, const std::string& answer) {
    switch (question) {
    case PsAsk::goto_: {
        auto ref = abParseRef(answer);
        if (!ref) {
            s.ui.message = T::invalidRef;
            return;
        }
        // The target is handed over as a distance so that abacusMove does the limiting and
        // scrolling. From B2 to G10 that is 5 columns and 8 rows.
        abacusMove(s, ref->col - s.col, ref->row - s.row);
        return;
    }
    case PsAsk::save:
        psSaveAs<T>(host, s.ui, abacusFileName(answer), QLCartContent::abacus(s.cells));
        return;
    case PsAsk::load:
        // A failed load gives null and leaves both the sheet and the cursor as they were.
        if (const auto* sheet = psLoad<T, QLCartContent::Abacus>(host, s.ui, abacusFileName(answer))) {
            s.cells = sheet->cells;
            home(s);
        }
        return;
    default:
        return;
    }
}

void abacusMove(AbacusState& s, int dc, int dr) {
    // Columns count from 0 and rows from 1, hence the different lower limits. Moves past an edge
    // stop there and do not wrap.
    s.col = std::clamp(s.col + dc, 0, kAbColumns - 1);
    s.row = std::clamp(s.row + dr, 1, kAbRows);
    if (s.col < s.left) s.left = s.col;
    // Scrolls just far enough to show the cursor as the last column. With left 0, moving from
    // column 7 to 8 gives left = 8 - 7 = 1, so columns 1 to 8 are shown.
    if (s.col >= s.left + AbacusState::visibleColumns) s.left = s.col - (AbacusState::visibleColumns - 1);
    if (s.row < s.top) s.top = s.row;
    if (s.row >= s.top + AbacusState::visibleRows) s.top = s.row - (AbacusState::visibleRows - 1);
}

std::vector<PsControlBox> abacusBoxes(const AbacusState& s) {
    const bool entry = s.ui.mode.is(PsMode::Kind::input);
    const bool text = entry && isTextEntry(s.ui.mode);
    // Works on a copy, and sets all three flags so that exactly one box is lit. The first box also
    // stands for the menu, question and confirm modes.
    std::vector<PsControlBox> boxes = T::boxes();
    boxes[0].highlighted = !entry;
    boxes[1].highlighted = entry && !text;
    boxes[2].highlighted = text;
    return boxes;
}

PsMenu abacusMenu() {
    return {std::string(T::menuTitle), T::menuItems()};
}

std::string abacusExtent(const QLSheet& cells) {
    // The largest column and row are found separately, so the named cell need not exist: A10 and
    // G1 together give G10. An empty sheet gives A1.
    int col = 0, row = 1;
    for (const auto& entry : cells) {
        if (auto ref = abParseRef(entry.first)) {
            col = std::max(col, ref->col);
            row = std::max(row, ref->row);
        }
    }
    return abCellName(col, row);
}

int abacusMemoryLeft(const QLSheet& cells) {
    const auto n = static_cast<long long>(cells.size());
    // The figure falls by one for each four cells and stops at 40: no cells give 86, 187 cells
    // give 86 - 46 = 40, and from 188 on the fixed value takes over.
    return n < 188 ? static_cast<int>(86 - n / 4) : 40;
}

std::pair<std::string, std::string> abacusStatus(const AbacusState& s, AbacusEvaluator& values) {
    const std::string name = cursorName(s);
    std::string first = name + "  ";
    std::string kind = "empty";
    auto it = s.cells.find(name);
    if (it != s.cells.end()) {
        const QLCell& cell = it->second;
        switch (cell.kind) {
        case QLCell::Kind::text:
            // The leading quote shows the cell as text, in the same way as a text entry is begun.
            first += "\"" + cell.text;
            kind = "text";
            break;
        case QLCell::Kind::num:
            first += abFormat(cell.num);
            kind = "numeric";
            break;
        case QLCell::Kind::formula:
            // A formula cell shows its source as well as its value, while the grid shows the value
            // alone.
            first += cell.text + " = " + abFormat(values.value(AbRef{s.col, s.row}));
            kind = "formula";
            break;
        }
    }
    // Pads the word to twelve characters so that the rest of the line starts in the same place for
    // each kind of cell.
    kind.resize(12, ' ');
    std::string second = kind + "used to " + abacusExtent(s.cells) + "     memory left " +
                         std::to_string(abacusMemoryLeft(s.cells)) + "%     " + s.ui.file;
    return {first, second};
}
