// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include <filesystem>

#include "DOSLogic.hpp"
#include "EntryTable.hpp"
#include "atari/GemSession.hpp"

namespace {

// A desktop with a window open, as the ghost leaves it for most of its script.
struct Desk {
    VirtualClock clock;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    ManualMainQueue queue;
    DOSMouse mouse{queue};
    DOSLogic logic{screen, keyboard, mouse,
                   MachineServices{&clock, 7, &queue,
                                   std::filesystem::temp_directory_path() / "pelmora-bench", entryTable()}};
    GuestContext& ctx = logic.guestContext();
    GemSession s{ctx, false, false};
    Desk() {
        logic.runSettings().soundEnabled = false;
        screen.enterPixelMode(0, GemCanvas::width, GemCanvas::height);
        s.bg = GemBackground::desktop;
        s.menuTitlesVisible = true;
        s.iconsVisible = true;
        s.pointer = GemPointer::arrow;
        s.pointerVisible = true;
        GemWindow w;
        w.id = s.nextWindowId++;
        w.path = "A:\\";
        w.frame = {104, 36, 456, 300};
        s.windows.push_back(w);
        s.present();
    }
};

// The whole scene drawn again: what a menu, a click or a dialog costs once.
void BM_GemRenderScene(benchmark::State& st) {
    Desk d;
    for (auto _ : st) {
        d.s.renderScene();
        benchmark::DoNotOptimize(d.s.scene.pixels().data());
    }
}
BENCHMARK(BM_GemRenderScene);

// A frame of the desktop at rest: nothing changed, nothing handed over.
void BM_GemPresentAtRest(benchmark::State& st) {
    Desk d;
    for (auto _ : st) {
        d.s.present();
        benchmark::DoNotOptimize(d.ctx.screen().pixelGeneration());
    }
}
BENCHMARK(BM_GemPresentAtRest);

// A frame while the pointer glides: the kept scene copied, the pointer drawn, handed over.
void BM_GemPresentPointerMoving(benchmark::State& st) {
    Desk d;
    int step = 0;
    for (auto _ : st) {
        d.s.px = 100 + (step++ % 400);
        d.s.py = 150;
        d.s.pointerMoved();
        d.s.present();
        benchmark::DoNotOptimize(d.ctx.screen().pixelGeneration());
    }
}
BENCHMARK(BM_GemPresentPointerMoving);

// A frame in the loop at rest, without its sleep: keys, mouse and the unchanged frame.
void BM_GemTickWork(benchmark::State& st) {
    Desk d;
    for (auto _ : st) {
        benchmark::DoNotOptimize(d.ctx.keyboard().lock().keyBuffer().empty());
        benchmark::DoNotOptimize(d.ctx.mouse().drain());
        d.s.present();
    }
}
BENCHMARK(BM_GemTickWork);

} // namespace
