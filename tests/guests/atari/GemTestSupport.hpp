// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Shared by the GEM tests: a session on a fake machine, frame hashes, and a PNG dump of frames
// for a person to look at (only when PELMORA_GEM_DUMP names a folder).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "FakeGuestContext.hpp"
#include "atari/GemSession.hpp"

inline void PrintTo(const GemRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace gem_test {

// FNV-1a over the pixels: a frame's fingerprint.
inline std::uint64_t hashPixels(const std::vector<std::uint8_t>& px) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t v : px) {
        h ^= v;
        h *= 1099511628211ull;
    }
    return h;
}

// Grey pixels as a PNG; false on any failure.
inline bool writeGreyPng(const std::filesystem::path& path, const std::vector<png_byte>& grey,
                         const int width, const int height) {
    FILE* const f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// Writes black and white pixels as a grey PNG, `zoom` times larger, into $PELMORA_GEM_DUMP.
inline void dump(const std::vector<std::uint8_t>& px, int width, int height, const std::string& name,
                 int zoom = 1, int x0 = 0, int y0 = 0, int w = -1, int h = -1) {
    const char* dir = std::getenv("PELMORA_GEM_DUMP");
    if (!dir || !*dir) return;
    if (w < 0) w = width - x0;
    if (h < 0) h = height - y0;
    std::vector<png_byte> grey(static_cast<std::size_t>(w * zoom) * static_cast<std::size_t>(h * zoom));
    for (int y = 0; y < h * zoom; ++y)
        for (int x = 0; x < w * zoom; ++x) {
            const int sx = x0 + x / zoom, sy = y0 + y / zoom;
            const bool in = sx >= 0 && sy >= 0 && sx < width && sy < height;
            const std::uint8_t v = in ? px[static_cast<std::size_t>(sy * width + sx)] : 8;
            grey[static_cast<std::size_t>(y * w * zoom + x)] = v == 0 ? 0 : v == 15 ? 255 : 128;
        }
    writeGreyPng(std::filesystem::path(dir) / (name + ".png"), grey, w * zoom, h * zoom);
}

// The last frame handed to the fake screen.
inline std::vector<std::uint8_t> screenPixels(FakeGuestContext& ctx) {
    const auto frame = ctx.screen().snapshotPixelFrame();
    if (!frame || !frame->pixels) return {};
    return *frame->pixels;
}

// A session on a fake machine, with the screen in the guest's pixel mode.
struct Desk {
    FakeGuestContext ctx;
    GemSession s;

    explicit Desk(bool ghost = false, bool fromAutorun = false, std::uint64_t seed = 7)
        : ctx(seed, 771586200), s(ctx, ghost, fromAutorun) {
        ctx.settingsValue.soundEnabled = false;
        ctx.screen().enterPixelMode(0, GemCanvas::width, GemCanvas::height);
    }

    // The desktop as the boot show leaves it, without running the show.
    void up() {
        s.bg = GemBackground::desktop;
        s.menuTitlesVisible = true;
        s.iconsVisible = true;
        s.pointer = GemPointer::arrow;
        s.pointerVisible = true;
        s.sceneDirty = true;
    }
    // The scene as it stands now.
    const std::vector<std::uint8_t>& scene() {
        if (s.sceneDirty) {
            s.renderScene();
            s.sceneDirty = false;
        }
        return s.scene.pixels();
    }
    std::uint8_t at(int x, int y) {
        scene();
        return s.scene.at(x, y);
    }
    std::uint64_t sceneHash() { return hashPixels(scene()); }
    void dumpScene(const std::string& name, int zoom = 1, int x0 = 0, int y0 = 0, int w = -1, int h = -1) {
        dump(scene(), GemCanvas::width, GemCanvas::height, name, zoom, x0, y0, w, h);
    }

    void pointAt(int x, int y) {
        s.px = x;
        s.py = y;
        s.pointerMoved();
    }
    // A press and release at a point, `time` seconds on the mouse's clock.
    void clickAt(int x, int y, double time = 100.0) {
        pointAt(x, y);
        s.buttonPressed(time);
        s.buttonReleased();
    }
    void doubleClickAt(int x, int y, double time = 100.0) {
        clickAt(x, y, time);
        clickAt(x, y, time + 0.1);
    }
    // Opens a window on drive A at once, as the pending action would without its show.
    GemWindow& openWindow(const std::string& path = "A:\\") {
        GemWindow w;
        w.id = s.nextWindowId++;
        w.path = path;
        w.frame = {104 + 20 * static_cast<int>(s.windows.size()),
                   36 + 20 * static_cast<int>(s.windows.size()), 456, 300};
        s.windows.push_back(w);
        s.sceneDirty = true;
        return s.windows.back();
    }
};

} // namespace gem_test
