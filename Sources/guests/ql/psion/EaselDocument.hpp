// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Easel's document: a row of labels and named sets of optional figures, the formula language
// that computes whole sets, and the value scale of its charts.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct QLEaselSet {
    std::string name;
    std::vector<std::optional<double>> values; // one per label
    int colour = 4;
    bool isLine = false;
    bool operator==(const QLEaselSet&) const = default;
};

// Every set has one value per label, `labels` and `sets` are never empty and `current` is an
// index of `sets`; every operation here keeps that.
struct QLEaselDoc {
    std::string title;
    std::vector<std::string> labels;
    std::vector<QLEaselSet> sets;
    int current = 0;
    int format = 0;
    bool operator==(const QLEaselDoc&) const = default;

    QLEaselSet& currentSet() { return sets[static_cast<std::size_t>(current)]; }
    const QLEaselSet& currentSet() const { return sets[static_cast<std::size_t>(current)]; }
    // The set of exactly that name.
    std::optional<int> findSet(std::string_view name) const;
    // The colour a new set gets: green, red, white by the number of sets already there.
    int newSetColour() const;
    // Appends a set of absent values and makes it current.
    void addSet(std::string name);
    // Inserts an empty label and an absent value in every set at `index`.
    void insertPoint(int index);
};

// The start document: no title, the twelve months, one empty set "figures".
QLEaselDoc easelStartDoc();
// The demonstration chart, the content of the cartridge's chart_grf.
const QLEaselDoc& qlProductionChart();

// Applies "name = expression" to every point; false, and nothing changed, when it does not
// read or gives a value that is not finite.
bool easelApplyFormula(QLEaselDoc& doc, std::string_view text);

// The chart kind a format draws: 0 bar, 1 mixed, 2 stacked, 3 line, 7 pie.
int easelChartKind(int format);

// The top of the value scale and its step for the largest value; at most eight steps. A
// value too small, too large or not finite gets the scale 0 to 10.
std::pair<double, double> niceScale(double x);
