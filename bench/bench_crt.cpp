// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT monitor's tube: one frame of the switch-on effect, and changed text.
#include <benchmark/benchmark.h>

#include <vector>

#include <QApplication>

#include "CRTMonitorView.hpp"
#include "DOSFont.hpp"
#include "ScreenRenderer.hpp"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_crt";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

const DOSFont& font() {
    static const DOSFont f;
    return f;
}

// A screen full of text, or blank (0) as at power-on.
RGBAImage textFrame(char fill) {
    DOSScreen screen;
    for (int row = 1; row <= 25 && fill != 0; ++row)
        for (int col = 1; col <= 80; ++col)
            screen.putChar(static_cast<std::uint8_t>(fill + (row + col) % 20), col, row, 7, 0);
    screen.cursoroff();
    return *ScreenRenderer::renderTextFrame(screen, font(), false);
}

// A 460-pt monitor's tube at scale 1 showing a full screen of text, or a blank one.
struct Tube {
    QApplication& application = app();
    CRTGlassView glass{nullptr};
    explicit Tube(bool blank = false) {
        glass.setGeometry(0, 0, 410, 308);
        glass.setScreenImage(textFrame(blank ? 0 : 'A'));
    }
};

} // namespace

// The switch-on effect `ms` into it: the beam opening (300) and the flash fading (600), over a
// screen of text (0) or over the blank screen it shows at power-on (1).
static void BM_CRTSwitchOnFrame(benchmark::State& state) {
    Tube tube(state.range(1) == 1);
    const CRTTubeLook look = crtLook(CRTEffect::on, true, static_cast<double>(state.range(0)) / 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(tube.glass.frame(look).constBits());
}
BENCHMARK(BM_CRTSwitchOnFrame)->ArgsProduct({{100, 300, 600}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The same frame as the panel draws it, a thirtieth of a second after the last on a busy
// machine: with the caches filled by other work in between.
static void BM_CRTSwitchOnFrameCold(benchmark::State& state) {
    Tube tube(state.range(1) == 1);
    const CRTTubeLook look = crtLook(CRTEffect::on, true, static_cast<double>(state.range(0)) / 1000);
    std::vector<char> other(64 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < other.size(); i += 64)
            other[i] = static_cast<char>(other[i] + 1);
        benchmark::ClobberMemory();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tube.glass.frame(look).constBits());
    }
}
BENCHMARK(BM_CRTSwitchOnFrameCold)->ArgsProduct({{300, 600}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Text changed: one row (0) or the whole screen (1), copied in, scaled to the tube and laid
// under the glass.
static void BM_CRTChangedText(benchmark::State& state) {
    Tube tube;
    const RGBAImage a = textFrame('A'), b = textFrame('a');
    const QRect box = state.range(0) == 0 ? QRect(0, 11 * 16, 640, 16) : QRect();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(tube.glass.setScreenImage(flip ? b : a, box).constBits());
    }
}
BENCHMARK(BM_CRTChangedText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
