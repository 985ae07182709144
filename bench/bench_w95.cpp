// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include "../tests/support/FakeGuestContext.hpp"
#include "windows95/W95Session.hpp"

namespace {

// The Windows 95 desktop on virtual time: a frame's own work without its 1/60 s sleep.
struct Desktop {
    FakeGuestContext ctx{7, 771586200};
    W95Session s{ctx, true};
    Desktop() {
        ctx.settingsValue.soundEnabled = false;
        ctx.screen().enterPixelMode(6, 640, 480, w95Palette(), 4.0 / 3.0);
        s.present();
    }
};

// A frame of the desktop at rest: nothing changed, so nothing is drawn or handed over, except
// once a (virtual) minute for the clock. "handed" counts the frames given to the screen.
void BM_W95FrameAtRest(benchmark::State& st) {
    Desktop d;
    d.s.tick(false);
    const auto generation = d.ctx.screen().pixelGeneration();
    for (auto _ : st)
        d.s.tick(false);
    st.counters["handed"] =
        benchmark::Counter(static_cast<double>(d.ctx.screen().pixelGeneration() - generation),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_W95FrameAtRest);

// A frame in which only the pointer moved: a copy of the scene, the pointer and the hand-over.
void BM_W95FramePointerMoved(benchmark::State& st) {
    Desktop d;
    int step = 0;
    for (auto _ : st) {
        d.s.px = 100 + (step++ % 400);
        d.s.pointerMoved();
        d.s.present();
    }
}
BENCHMARK(BM_W95FramePointerMoved);

// A whole render of a busy desktop: two windows, the start menu with a submenu, the clock.
void BM_W95RenderScene(benchmark::State& st) {
    Desktop d;
    d.s.openWindow(W95WinKind::of(W95WinKind::Kind::myComputer));
    d.s.openWindow(W95WinKind::folder("C:\\"));
    d.s.openStartMenu();
    const W95Rect programs = d.s.menus[0].itemRect(0);
    d.s.px = programs.x + 10;
    d.s.py = programs.y + 10;
    d.s.pointerMoved();
    for (auto _ : st) {
        d.s.renderScene();
        benchmark::DoNotOptimize(d.s.scene.px.data());
    }
}
BENCHMARK(BM_W95RenderScene);

// The ghost's whole boot script with its shut-down ending, start to restart, in virtual time.
void BM_W95GhostSession(benchmark::State& st) {
    for (auto _ : st) {
        FakeGuestContext ctx{7, 771586200};
        ctx.settingsValue.soundEnabled = false;
        W95Memory memory{true};
        W95Session s(ctx, true, &memory);
        benchmark::DoNotOptimize(s.run());
    }
}
BENCHMARK(BM_W95GhostSession)->Unit(benchmark::kMillisecond);

} // namespace
