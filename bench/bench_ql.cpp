// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include "DOSLogic.hpp"
#include "EntryTable.hpp"
#include "ql/QLSession.hpp"
#include "ql/basic/QLBasicFuzz.hpp"

namespace {

// The QL at its SuperBASIC screen, presenting into a pixel-mode screen.
struct Fixture {
    VirtualClock clock;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    ManualMainQueue queue;
    DOSMouse mouse{queue};
    DOSLogic logic{screen, keyboard, mouse,
                   MachineServices{&clock, 7, &queue,
                                   std::filesystem::temp_directory_path() / "pelmora-bench", entryTable()}};
    QLSession ql{logic.guestContext(), false};
    Fixture() {
        logic.runSettings().soundEnabled = false;
        screen.enterPixelMode(0, 512, 256, qlPalette(), 4.0 / 3.0);
        ql.startSuperBasic();
        ql.present();
    }
};

// A poll step at rest: nothing changed, nothing is handed over.
void BM_QLPresentAtRest(benchmark::State& st) {
    Fixture f;
    for (auto _ : st) {
        f.ql.present();
        benchmark::DoNotOptimize(f.screen.pixelGeneration());
    }
}
BENCHMARK(BM_QLPresentAtRest);

// A changed frame: copied, compared and handed over.
void BM_QLPresentChanged(benchmark::State& st) {
    Fixture f;
    int i = 0;
    for (auto _ : st) {
        f.ql.w1.putChar(static_cast<unsigned char>('A' + i++ % 26));
        f.ql.dirty = true;
        f.ql.present();
        benchmark::DoNotOptimize(f.screen.pixelGeneration());
    }
}
BENCHMARK(BM_QLPresentChanged);

// The ghost's typed program and a drawing loop, through the interpreter.
void BM_QLProgramRun(benchmark::State& st) {
    const char* program = "10 FOR i = 1 TO 5\n20 PRINT \"Hello from Pelmora! \"; i\n30 END FOR i\n"
                          "40 FOR a = 0 TO 84 STEP 4 : x = a * 2 MOD 7 : y = x & a\nRUN\n";
    for (auto _ : st)
        benchmark::DoNotOptimize(qlBasicFuzzLines(program));
}
BENCHMARK(BM_QLProgramRun);

} // namespace
