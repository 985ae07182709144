// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include "DOSView.hpp"
#include "HostPorts.hpp"

#ifdef PELMORA_BENCH_QT
#include <QImage>
#include <QPainter>

#include "QtDOSView.hpp"
#endif

namespace {

// Every glyph present and busy: the renderer's worst case.
DOSGlyphMasks fullMasks() {
    DOSGlyphMasks masks{};
    for (int code = 0; code < 256; ++code) {
        DOSGlyphMask m{};
        for (int row = 0; row < 16; ++row)
            m[row] = static_cast<std::uint8_t>(code * 31 + row * 57);
        masks[code] = m;
    }
    return masks;
}

// 2000 cells of text in all sixteen colours, no blanks.
void fillScreen(DOSScreen& screen) {
    auto s = screen.lock();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            s->cells[r][c] =
                DOSCell{static_cast<std::uint8_t>(33 + (r * 80 + c) % 200),
                        static_cast<std::uint8_t>((r + c) % 16), static_cast<std::uint8_t>(c % 8)};
}

class NoTimers final : public HostTimers {
  public:
    TimerId scheduleRepeating(double, std::function<void()>) override { return 1; }
    void postAfter(double, std::function<void()>) override {}
    void cancel(TimerId) override {}
};

} // namespace

// One text picture of a full screen (640 by 400 RGBA).
static void BM_RenderTextFrame(benchmark::State& state) {
    DOSScreen screen;
    fillScreen(screen);
    const auto masks = fullMasks();
    const DOSTextSnapshot text = screen.snapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(DOSView::renderTextFrame(text, masks, true));
}
BENCHMARK(BM_RenderTextFrame);

// A redraw over a screen that did not change: a copy and a compare, no picture.
static void BM_RedrawUnchangedScreen(benchmark::State& state) {
    DOSScreen screen;
    fillScreen(screen);
    DOSFont font;
    NoTimers timers;
    DOSView view(screen, font, timers);
    view.setBounds(1920, 1080);
    view.picture();
    for (auto _ : state)
        view.redraw();
}
BENCHMARK(BM_RedrawUnchangedScreen);

// A guest's 640 by 480 frame with its own palette, converted once per new generation.
static void BM_PixelConversion(benchmark::State& state) {
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(640 * 480);
    for (std::size_t i = 0; i < pixels->size(); ++i)
        (*pixels)[i] = static_cast<std::uint8_t>(i * 13);
    DOSPalette palette(256, {10, 20, 30});
    DOSPixelFrame frame{pixels, 640, 480, 1, palette, 4.0 / 3.0};
    for (auto _ : state)
        benchmark::DoNotOptimize(DOSView::makePixelImage(frame));
}
BENCHMARK(BM_PixelConversion);

// The sharp-bilinear scale of a whole text picture to its place on a 1920x1080 screen.
static void BM_ScaleFullText1920x1080(benchmark::State& state) {
    DOSScreen screen;
    fillScreen(screen);
    const auto image = DOSView::renderTextFrame(screen.snapshot(), fullMasks(), true);
    const ViewRect rect = DOSView::textRect(1920, 1080);
    ScaledPicture scaled;
    scaled.update(*image, rect.width, rect.height, std::nullopt);
    for (auto _ : state) {
        scaled.update(*image, rect.width, rect.height, PixelArea{0, 0, image->width, image->height});
        benchmark::DoNotOptimize(scaled.pixels());
    }
}
BENCHMARK(BM_ScaleFullText1920x1080)->Unit(benchmark::kMillisecond);

#ifdef PELMORA_BENCH_QT
// A whole redraw of a changed full text screen at 1920x1080: render, scale, and put into the
// window's pixels, either through a kept scaled copy and a painter or straight, as the show
// window does.
static void redrawFullScreen(benchmark::State& state, bool straight) {
    DOSScreen screen;
    fillScreen(screen);
    const auto masks = fullMasks();
    QImage backing(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    ScaledPicture scaled;
    const ViewRect rect = DOSView::textRect(1920, 1080);
    const PixelArea all{0, 0, 640, 400};
    std::uint64_t serial = 0;
    for (auto _ : state) {
        auto image = DOSView::renderTextFrame(screen.snapshot(), masks, true);
        const DOSView::Picture picture{&*image, rect, ++serial};
        if (straight) {
            scaled.follow(*image, rect.width, rect.height, 0, all);
            QtDOSView::drawInto(backing, QPoint(0, 0), QRegion(backing.rect()), picture, scaled);
        } else {
            QPainter painter(&backing);
            QtDOSView::drawPicture(painter, backing.rect(), picture, all, scaled);
        }
    }
}

static void BM_RedrawFullScreen1920x1080(benchmark::State& state) {
    redrawFullScreen(state, false);
}
BENCHMARK(BM_RedrawFullScreen1920x1080)->Unit(benchmark::kMillisecond);

static void BM_RedrawFullScreenStraight1920x1080(benchmark::State& state) {
    redrawFullScreen(state, true);
}
BENCHMARK(BM_RedrawFullScreenStraight1920x1080)->Unit(benchmark::kMillisecond);

// The show's view at 1920x1080 painting into a window-sized picture; `area` is where it last
// asked to be repainted.
struct WindowView {
    DOSFont font;
    NoTimers timers;
    DOSView view;
    QImage backing{1920, 1080, QImage::Format_RGB32};
    ScaledPicture scaled;
    QRegion area;

    explicit WindowView(DOSScreen& screen) : view(screen, font, timers) {
        view.setBounds(1920, 1080);
        view.setNeedsDisplay([this](const ViewRect& r) {
            area += QRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width) + 1,
                          static_cast<int>(r.height) + 1);
        });
        paint(backing.rect());
    }
    // Each rectangle of `where` painted, the scaled copy following the damage with the first.
    void paint(const QRegion& where) {
        QPainter painter(&backing);
        PixelAreas damage = view.takeDamage();
        for (const QRect& r : where)
            QtDOSView::drawPicture(painter, r, view.picture(), std::exchange(damage, PixelAreas{}), scaled);
    }
    // One redraw after a change, painted where the view asks.
    void redraw() {
        area = QRegion();
        view.redraw();
        paint(area);
    }
};

// A typed character at 1920x1080: one cell changes, is drawn again, scaled and put back.
static void BM_RedrawOneCell1920x1080(benchmark::State& state) {
    DOSScreen screen;
    fillScreen(screen);
    WindowView window(screen);
    std::uint8_t ch = 'a';
    for (auto _ : state) {
        screen.putChar(ch++, 10, 5, 7, 0);
        window.redraw();
    }
}
BENCHMARK(BM_RedrawOneCell1920x1080)->Unit(benchmark::kMicrosecond);

// A 640 by 400 guest frame at 1920x1080 whose pointer steps: the view finds the changed box,
// converts, scales and puts back only that; against the whole frame changing at once.
static void pixelRedraw(benchmark::State& state, bool wholeFrame, bool boxed = false) {
    DOSScreen screen;
    screen.enterPixelMode(7, 640, 400, DOSPalette(16, {90, 90, 90}), 1.6);
    std::vector<std::uint8_t> frame(640 * 400);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>((i + i / 640) % 2 ? 15 : 0); // the desktop's checkerboard
    screen.presentPixels(frame, 640, 400);
    WindowView window(screen);
    int step = 0;
    for (auto _ : state) {
        ++step;
        if (wholeFrame) {
            for (auto& p : frame)
                p ^= 1;
        } else {
            const int x = 100 + step % 400, y = 100 + (step / 400) % 200;
            for (int row = 0; row < 16; ++row)
                for (int col = 0; col < 16; ++col)
                    frame[static_cast<std::size_t>(y + row) * 640 + x + col] ^= 15;
        }
        if (boxed) {
            // As the guests hand frames over: shared, with the box of the step.
            const int x = 100 + step % 400, y = 100 + (step / 400) % 200;
            screen.presentPixels(std::make_shared<const std::vector<std::uint8_t>>(frame), 640, 400,
                                 {x - 1, y, 18, 16});
        } else {
            screen.presentPixels(frame, 640, 400);
        }
        window.redraw();
    }
}

static void BM_PixelRedrawPointerStep1920x1080(benchmark::State& state) {
    pixelRedraw(state, false);
}
BENCHMARK(BM_PixelRedrawPointerStep1920x1080)->Unit(benchmark::kMicrosecond);

// The same step handed over with its box: the view compares only there.
static void BM_PixelRedrawPointerStepBoxed1920x1080(benchmark::State& state) {
    pixelRedraw(state, false, true);
}
BENCHMARK(BM_PixelRedrawPointerStepBoxed1920x1080)->Unit(benchmark::kMicrosecond);

// A window's outline dragged across a 640 by 400 guest frame at 1920x1080, drawn and undrawn as
// the guests do (inverted), handed over with the box of both outlines: only its edges changed.
static void BM_PixelRedrawOutlineDrag1920x1080(benchmark::State& state) {
    DOSScreen screen;
    screen.enterPixelMode(7, 640, 400, DOSPalette(16, {90, 90, 90}), 1.6);
    std::vector<std::uint8_t> frame(640 * 400);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>((i + i / 640) % 2 ? 15 : 0);
    constexpr int kW = 300, kH = 200;
    auto outline = [&](int x, int y) {
        for (int i = x; i < x + kW; ++i) {
            frame[static_cast<std::size_t>(y) * 640 + i] ^= 15;
            frame[static_cast<std::size_t>(y + kH - 1) * 640 + i] ^= 15;
        }
        for (int j = y + 1; j < y + kH - 1; ++j) {
            frame[static_cast<std::size_t>(j) * 640 + x] ^= 15;
            frame[static_cast<std::size_t>(j) * 640 + x + kW - 1] ^= 15;
        }
    };
    int x = 50, y = 50;
    outline(x, y);
    screen.presentPixels(frame, 640, 400);
    WindowView window(screen);
    int step = 0;
    for (auto _ : state) {
        ++step;
        const int nx = 50 + (step * 3) % 200, ny = 50 + (step * 2) % 100;
        outline(x, y);
        outline(nx, ny);
        const DOSPixelBox box = DOSPixelBox{x, y, kW, kH}.united({nx, ny, kW, kH});
        x = nx;
        y = ny;
        screen.presentPixels(std::make_shared<const std::vector<std::uint8_t>>(frame), 640, 400, box);
        window.redraw();
    }
}
BENCHMARK(BM_PixelRedrawOutlineDrag1920x1080)->Unit(benchmark::kMicrosecond);

static void BM_PixelRedrawWholeFrame1920x1080(benchmark::State& state) {
    pixelRedraw(state, true);
}
BENCHMARK(BM_PixelRedrawWholeFrame1920x1080)->Unit(benchmark::kMillisecond);
#endif
