// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include <string>

#include "VornFilesystem.hpp"

// The matcher's worst case: runs of stars against a name that never fits, as typed at the
// prompt; the argument is the number of stars on each side of the missing letter.
static void BM_WildcardManyStars(benchmark::State& state) {
    const std::string stars(static_cast<std::size_t>(state.range(0)), '*');
    const std::string pattern = stars + "#" + stars;
    const std::string name = "SMARTDRV.EXE";
    for (auto _ : state)
        benchmark::DoNotOptimize(VornFilesystem::matchWildcard(pattern, name));
}
BENCHMARK(BM_WildcardManyStars)->Arg(1)->Arg(8)->Arg(60)->Arg(500);

// DIR of the largest directory with a pattern, deletions in place.
static void BM_GetFilesWithPattern(benchmark::State& state) {
    VornFilesystem fs(std::nullopt);
    for (int i = 0; i < 199; ++i)
        fs.deleteFile("C:\\TEMP", "GONE" + std::to_string(i));
    fs.deleteFile("C:\\DOS", "EDIT.COM");
    for (auto _ : state)
        benchmark::DoNotOptimize(fs.getFiles("c:\\dos", std::string("*.c?m")));
}
BENCHMARK(BM_GetFilesWithPattern);

// Every start of the machine rebuilds the drive.
static void BM_DriveReset(benchmark::State& state) {
    VornFilesystem fs(std::nullopt);
    for (auto _ : state)
        fs.reset();
}
BENCHMARK(BM_DriveReset);
