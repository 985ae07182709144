// SPDX-License-Identifier: GPL-2.0-or-later
// The Psion programs' drawing: one Abacus picture with every shown cell evaluated, and the
// Easel charts.
#include <benchmark/benchmark.h>

#include "ql/QLSession.hpp"
#include "ql/psion/AbacusData.hpp"
#include "ql/psion/AbacusScreen.hpp"
#include "ql/psion/EaselData.hpp"
#include "ql/psion/EaselScreen.hpp"

namespace {

void BM_AbacusAccounts(benchmark::State& st) {
    AbacusState s;
    s.cells = qlAccountsSheet();
    QLCanvas canvas;
    for (auto _ : st)
        benchmark::DoNotOptimize(drawAbacus(canvas, s));
}
BENCHMARK(BM_AbacusAccounts);

// Two cells that each add up the whole sheet: once per depth each, not 2^19 times.
void BM_AbacusTwoWholeSheetSums(benchmark::State& st) {
    AbacusState s;
    s.cells["A1"] = QLCell::makeFormula("sum(a1:bl255)");
    s.cells["B1"] = QLCell::makeFormula("sum(a1:bl255)");
    QLCanvas canvas;
    for (auto _ : st)
        benchmark::DoNotOptimize(drawAbacus(canvas, s));
}
BENCHMARK(BM_AbacusTwoWholeSheetSums)->Unit(benchmark::kMillisecond);

// A visible window full of them: the work budget answers ERROR.
void BM_AbacusBudgetSpent(benchmark::State& st) {
    AbacusState s;
    for (int c = 0; c < 8; ++c)
        for (int r = 1; r <= 15; ++r)
            s.cells[abCellName(c, r)] = QLCell::makeFormula("sum(a1:bl255)");
    QLCanvas canvas;
    for (auto _ : st)
        benchmark::DoNotOptimize(drawAbacus(canvas, s));
}
BENCHMARK(BM_AbacusBudgetSpent)->Unit(benchmark::kMillisecond);

void BM_EaselChart(benchmark::State& st) {
    EaselState s;
    s.doc = qlProductionChart();
    s.doc.format = static_cast<int>(st.range(0));
    QLCanvas canvas;
    for (auto _ : st)
        benchmark::DoNotOptimize(drawEasel(canvas, s));
}
BENCHMARK(BM_EaselChart)->Arg(1)->Arg(2)->Arg(7);

} // namespace
