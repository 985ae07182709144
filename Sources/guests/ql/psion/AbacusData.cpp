// SPDX-License-Identifier: GPL-2.0-or-later
#include "AbacusData.hpp"

namespace {

// Holds the contents of the Abacus spreadsheet guest: an accounts sheet, the menu, help and
// control texts, and a key script that demonstrates them. The sheet is written as a plain constant
// table and turned into cells on first use; the texts are likewise built once and handed out by
// const reference. The script relies on the table's layout and figures, because it walks to a
// fixed cell and changes it, so the two have to be edited together.
struct SheetEntry {
    const char* name;
    char kind; // t text, n number, f formula
    const char* text;
    double number;
};

// Numbers are numbers, formulas formulas, the rest labels; month names start with three blanks.
constexpr SheetEntry kAccounts[] = {
    {"A1", 't', "ACCOUNTS", 0},   {"B1", 't', "1984", 0},

    {"B2", 't', "   Jan", 0},     {"C2", 't', "   Feb", 0},      {"D2", 't', "   Mar", 0},
    {"E2", 't', "   Apr", 0},     {"F2", 't', "   May", 0},      {"G2", 't', "   Jun", 0},

    {"A3", 't', "Sales", 0},      {"B3", 'n', "", 4200},         {"C3", 'n', "", 4650},
    {"D3", 'n', "", 5100},        {"E3", 'n', "", 4800},         {"F3", 'n', "", 5400},
    {"G3", 'n', "", 6100},

    {"A4", 't', "Costs", 0},      {"B4", 'n', "", 3100},         {"C4", 'n', "", 3300},
    {"D4", 'n', "", 3550},        {"E4", 'n', "", 3400},         {"F4", 'n', "", 3700},
    {"G4", 'n', "", 3900},

    {"A5", 't', "Profit", 0},     {"B5", 'f', "B3-B4", 0},       {"C5", 'f', "C3-C4", 0},
    {"D5", 'f', "D3-D4", 0},      {"E5", 'f', "E3-E4", 0},       {"F5", 'f', "F3-F4", 0},
    {"G5", 'f', "G3-G4", 0},

    {"A7", 't', "Sum sales", 0},  {"B7", 'f', "sum(B3:G3)", 0},  {"A8", 't', "Sum costs", 0},
    {"B8", 'f', "sum(B4:G4)", 0}, {"A9", 't', "Sum profit", 0},  {"B9", 'f', "sum(B5:G5)", 0},
    {"A10", 't', "Average", 0},   {"B10", 'f', "ave(B5:G5)", 0},
};

} // namespace

// Built on the first call and shared by all callers, who need a copy of their own to edit.
// Formulas are stored as text, not results. By the table's figures, sales add up to 30250 and
// costs to 20950, so the profit is 9300 and its monthly average 1550.
const QLSheet& qlAccountsSheet() {
    static const QLSheet sheet = [] {
        QLSheet s;
        for (const auto& e : kAccounts) {
            switch (e.kind) {
            case 'n':
                s[e.name] = QLCell::makeNum(e.number);
                break;
            case 'f':
                s[e.name] = QLCell::makeFormula(e.text);
                break;
            // Takes the kind 't' and also an unknown letter, so a mistyped kind would show up as a
            // label.
            default:
                s[e.name] = QLCell::makeText(e.text);
                break;
            }
        }
        return s;
    }();
    return sheet;
}

// The first letters all differ, so the single letter typed after F3 names one item; a new item
// needs a letter still free.
const std::vector<std::string>& AbacusTexts::menuItems() {
    static const std::vector<std::string> items = {"Copy",   "Design",  "Echo",    "Files", "Grid",  "Help",
                                                   "Insert", "Justify", "Load",    "Order", "Print", "Quit",
                                                   "Save",   "Units",   "Windows", "Zap"};
    return items;
}

// The sample formulas are ones the accounts sheet really uses, in B5 and B7, so they suit the
// cells on show.
const std::vector<std::string>& AbacusTexts::help() {
    static const std::vector<std::string> lines = {
        "QL ABACUS HELP",
        "cursor keys move the cursor, F5 goes to a cell",
        "type a number, or a formula like B3-B4 or sum(B3:G3)",
        "type \" first to enter text",
        "F3 then a letter: Load, Save, Zap clears, Quit",
        "press any key to continue",
    };
    return lines;
}

const std::vector<PsControlBox>& AbacusTexts::boxes() {
    static const std::vector<PsControlBox> list = {
        {"MOVE", "cursor keys", "F5 goto cell", false},
        {"DATA or FORMULA", "type a number", "or a formula", false},
        {"TEXT", "type \" then", "the text", false},
    };
    return list;
}

// Plays a whole visit: start the program, load the sheet, change one figure, quit. The waits
// between keys give the guest time to react and the viewer time to follow.
QLGhostScript abacusGhost() {
    using A = QLGhostAction;
    const DOSKey right = DOSKey::ext(DOSExtendedKey::right), down = DOSKey::ext(DOSExtendedKey::down);
    QLGhostScript script = {
        A::type("EXEC_W mdv1_abacus"),
        A::press(DOSKey::enter()),
        A::wait(1200),
        A::press(DOSKey::ext(DOSExtendedKey::f3)),
        A::wait(700),
        A::type("L"),
        A::wait(900),
        A::press(DOSKey::enter()), // loads the suggested accounts_aba
        A::wait(3000),
    };
    // Six steps right lead from column A to G, the last month, and two steps down from row 1 to
    // row 3, Sales. Another column or row in the table would shift the target.
    for (int i = 0; i < 6; ++i)
        script.insert(script.end(), {A::press(right), A::wait(150)});
    for (int i = 0; i < 2; ++i)
        script.insert(script.end(), {A::press(down), A::wait(150)}); // on G3 now
    // Replaces June's sales of 6100 with 6400. With costs of 3900 the profit in G5 goes from 2200
    // to 2500, and the sum of profits from 9300 to 9600. The longer wait afterwards leaves the new
    // figures on screen before F3 and Q end the program.
    script.insert(script.end(), {
                                    A::wait(600),
                                    A::type("6400"),
                                    A::press(DOSKey::enter()), // G5 shows 2500
                                    A::wait(2800),
                                    A::press(DOSKey::ext(DOSExtendedKey::f3)),
                                    A::wait(600),
                                    A::type("Q"),
                                    A::wait(900),
                                    A::press(DOSKey::enter()),
                                    A::wait(1200),
                                });
    return script;
}
