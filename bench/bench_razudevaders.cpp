// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include "DOSLogic.hpp"
#include "EntryTable.hpp"
#include "RazuDevadersProgram.hpp"

namespace {

// One game frame of the first wave, drawn into the game's own canvas and handed to the screen
// once, and one step of the rules with the bot playing.
struct Fixture {
    VirtualClock clock;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    ManualMainQueue queue;
    DOSMouse mouse{queue};
    DOSLogic logic{screen, keyboard, mouse,
                   MachineServices{&clock, 7, &queue,
                                   std::filesystem::temp_directory_path() / "pelmora-bench", entryTable()}};
    RazuDevadersProgram game{logic.guestContext()};
    InvadersState state = RazuDevaders::startingState(true);
    Fixture() {
        logic.runSettings().soundEnabled = false;
        screen.enterPixelMode(0, 320, 200);
        game.rules().invInitWave(state);
    }
};

void BM_RazuDevadersFrame(benchmark::State& st) {
    Fixture f;
    for (auto _ : st) {
        f.game.renderFrame(f.state);
        benchmark::DoNotOptimize(f.screen.pixelGeneration());
    }
}
BENCHMARK(BM_RazuDevadersFrame);

void BM_RazuDevadersUpdate(benchmark::State& st) {
    Fixture f;
    for (auto _ : st) {
        f.game.rules().invBotStep(f.state);
        f.game.rules().invUpdate(f.state);
        if (f.state.gameOver) {
            f.state = RazuDevaders::startingState(true);
            f.game.rules().invInitWave(f.state);
        }
        benchmark::DoNotOptimize(f.state.score);
    }
}
BENCHMARK(BM_RazuDevadersUpdate);

} // namespace
