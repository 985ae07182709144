// SPDX-License-Identifier: GPL-2.0-or-later
#include "EaselData.hpp"

#include "EaselDocument.hpp"

// The list is built at the first call and lives until the program ends, so callers may keep the
// reference. The other lists here work the same way.
const std::vector<std::string>& EaselTexts::months() {
    static const std::vector<std::string> labels = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return labels;
}

const std::vector<std::string>& EaselTexts::help() {
    static const std::vector<std::string> lines = {
        "QL EASEL HELP",
        "cursor keys and TAB move the crosswire",
        "type a number and ENTER to set the value in that cell",
        "formulas work on whole sets: sales = sales * 1.1",
        "F3 then C, F: format 0 bar, 1 mixed, 2 stacked, 3 line, 7 pie",
        "F3 then Load, Save, Newdata, View, Zap or Quit",
        "press any key to continue",
    };
    return lines;
}

// These are the words shown in the menu; listing one does not make it work, since the key handlers
// decide which letters act.
const std::vector<std::string>& EaselTexts::commands() {
    static const std::vector<std::string> items = {"Change", "Defaults", "Edit",    "Files",   "Highlight",
                                                   "Kill",   "Load",     "Newdata", "Olddata", "Print",
                                                   "Quit",   "Rename",   "Save",    "View",    "Zap"};
    return items;
}

const std::vector<std::string>& EaselTexts::changeItems() {
    static const std::vector<std::string> items = {"Format", "Text"};
    return items;
}

const std::vector<PsControlBox>& EaselTexts::boxes() {
    static const std::vector<PsControlBox> list = {
        {"CROSSWIRES", "cursor keys", "TAB next cell", false},
        {"NUMBER", "type a value", "then ENTER", false},
        {"TEXT", "type \" then", "the text", false},
        {"FORMULA", "e.g. sales =", "sales * 1.1", false},
    };
    return list;
}

namespace {

// A plain constant form of a set, needed because the strings and vectors of QLEaselSet are filled
// in at run time.
struct SetEntry {
    const char* name;
    int colour;
    bool isLine;
    // One figure per month: the count has to match months(), whose labels the chart uses.
    double values[12];
};

// The order here becomes the order of the sets in the chart, so "sales" is index 0.
constexpr SetEntry kProduction[] = {
    {"sales", 4, false, {42, 46, 51, 48, 54, 61, 58, 63, 67, 64, 70, 76}},
    {"profits", 7, true, {11, 13, 16, 14, 17, 22, 18, 22, 23, 21, 25, 29}},
    {"costs", 2, false, {31, 33, 35, 34, 37, 39, 40, 41, 44, 43, 45, 47}},
};

} // namespace

// The chart is built once and shared as a constant; whoever wants to edit it needs a copy.
const QLEaselDoc& qlProductionChart() {
    static const QLEaselDoc doc = [] {
        QLEaselDoc d;
        d.title = "Production Figures";
        d.labels = EaselTexts::months();
        // Index 0 makes "sales" the current set, and format 1 is the mixed chart.
        d.current = 0;
        d.format = 1;
        for (const auto& e : kProduction) {
            // The values start empty, and each number added below becomes a present figure, so
            // this chart has no gaps.
            QLEaselSet set{e.name, {}, e.colour, e.isLine};
            for (double v : e.values)
                set.values.emplace_back(v);
            d.sets.push_back(std::move(set));
        }
        return d;
    }();
    return doc;
}
