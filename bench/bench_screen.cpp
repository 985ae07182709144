// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include "DOSScreen.hpp"

// Writers hold the lock for one string; this is the cost of a typical shell line.
static void BM_ScreenWriteln(benchmark::State& state) {
    DOSScreen screen;
    const std::string line = " Volume in drive C is VORN-SYSTEM   Serial Number is 1B2C-3D4E";
    for (auto _ : state)
        screen.writeln(line);
}
BENCHMARK(BM_ScreenWriteln);

// The renderer's copy of the text state, 30 times a second.
static void BM_ScreenSnapshot(benchmark::State& state) {
    DOSScreen screen;
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.snapshot());
}
BENCHMARK(BM_ScreenSnapshot);
