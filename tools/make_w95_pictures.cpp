// SPDX-License-Identifier: GPL-2.0-or-later
// Draws the Windows 95 guest's three full-screen pictures and writes them into the bundle as
// raw DEFLATE of a 768-byte palette and 640 by 480 indices:
//   make_w95_pictures <bundle dir>
// The start-up picture is a sky with clouds and a wordmark in the guest's own font; palette
// entries 240 to 255 hold the sixteen hues of its moving colour bar.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "windows95/W95Graphics.hpp"

namespace {

using RGB = std::array<std::uint8_t, 3>;

// One full screen as it is built: the start-up or message function fills both members, then
// write() stores the palette followed by the canvas bytes. Palette entries that no step sets stay
// black.
struct Picture {
    std::vector<RGB> palette = std::vector<RGB>(256, RGB{0, 0, 0});
    W95Canvas canvas;
};

// Blends from a (t = 0) to b (t = 1) and rounds to nearest: mix(16, 132, 0.5) gives 74. Both ends
// must lie in 0..255 and t in 0..1, or the result does not fit the byte.
std::uint8_t mix(double a, double b, double t) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

RGB hsv(double h, double s, double v) {
    const double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60)
        r = c, g = x;
    else if (h < 120)
        r = x, g = c;
    else if (h < 180)
        g = c, b = x;
    else if (h < 240)
        g = x, b = c;
    else if (h < 300)
        r = x, b = c;
    else
        r = c, b = x;
    auto byte = [&](double v) { return static_cast<std::uint8_t>(std::lround((v + m) * 255)); };
    return {byte(r), byte(g), byte(b)};
}

// Entries 0 to 15 take the guest's own colours, so the plain numbers passed to the drawing calls,
// such as 0, 7 and 15, mean the same here as in the guest.
void windowsColours(Picture& p) {
    const auto& w = w95Palette();
    for (int i = 0; i < 16; ++i)
        p.palette[static_cast<std::size_t>(i)] = w[static_cast<std::size_t>(i)];
}

// A soft cloud: the sum of a few round puffs, from 0 (sky) to 1 (white).
double cloud(double x, double y) {
    // Centre and radius in screen pixels.
    struct Puff {
        double x, y, r;
    };
    static constexpr Puff puffs[] = {
        {90, 80, 38},   {130, 70, 46}, {175, 85, 34},  {120, 100, 40}, {450, 60, 30},  {495, 48, 42},
        {540, 62, 36},  {500, 80, 38}, {300, 330, 34}, {345, 320, 44}, {395, 336, 32}, {560, 300, 30},
        {600, 290, 38}, {40, 330, 30}, {80, 322, 36},  {240, 150, 22}, {268, 144, 28}, {296, 152, 20},
    };
    double v = 0;
    for (const Puff& p : puffs) {
        // Dividing the x distance by 1.4 makes a puff 1.4 times as wide as it is high. d is 0 at
        // the centre and 1 on the rim.
        const double d = std::hypot((x - p.x) / 1.4, y - p.y) / p.r;
        // The squared falloff reaches 0 with no slope at d = 1, so a puff has no visible edge;
        // halfway out, at d = 0.5, it adds 0.5625.
        if (d < 1) v += (1 - d * d) * (1 - d * d);
    }
    // Overlapping puffs can add up to more than 1.
    return std::min(v, 1.0);
}

// Sets up the palette, paints sky or cloud on every pixel, then draws the flag and the wordmark
// over it; the background has to come first.
Picture startPicture() {
    Picture p;
    windowsColours(p);
    // 16..175: the sky from deep blue at the top to pale blue at the horizon; 176..239: cloud
    // shades from that pale blue to white.
    const RGB top{16, 64, 168}, horizon{132, 176, 232}, white{250, 250, 255};
    for (int i = 0; i < 160; ++i) {
        // Dividing by 159 rather than 160 makes the last sky entry exactly the horizon colour,
        // which is also the first cloud shade at 176.
        const double t = i / 159.0;
        p.palette[static_cast<std::size_t>(16 + i)] = {mix(top[0], horizon[0], t), mix(top[1], horizon[1], t),
                                                       mix(top[2], horizon[2], t)};
    }
    for (int i = 0; i < 64; ++i) {
        const double t = i / 63.0;
        p.palette[static_cast<std::size_t>(176 + i)] = {
            mix(horizon[0], white[0], t), mix(horizon[1], white[1], t), mix(horizon[2], white[2], t)};
    }
    // Sixteen steps of 22.5 degrees end at 337.5, so the hues go once round the circle without
    // repeating the first.
    for (int i = 0; i < 16; ++i)
        p.palette[static_cast<std::size_t>(240 + i)] = hsv(i * 22.5, 0.85, 0.95);

    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Cloud strength decides which of the two palette ramps the pixel takes.
            const double c = cloud(x, y);
            // A little ordered dither keeps the gradient free of bands.
            const double dither = (((x & 1) ^ (y & 1)) ? 0.25 : -0.25) + ((y & 2) ? 0.12 : -0.12);
            // The dither is at most 0.37 either way, less than half a palette step, so it only
            // tips values that lie near a rounding boundary.
            std::uint8_t index;
            if (c > 0.15) {
                // Rescales 0.15..1 to the 64 cloud shades, so a cloud's thin edge starts at the
                // horizon colour. For c = 0.575 the level is 31.5, which the dither turns into
                // index 207 or 208.
                index = static_cast<std::uint8_t>(
                    176 + std::clamp(static_cast<int>(std::lround((c - 0.15) / 0.85 * 63 + dither)), 0, 63));
            } else {
                index = static_cast<std::uint8_t>(
                    16 + std::clamp(static_cast<int>(std::lround(y / 479.0 * 159 + dither)), 0, 159));
            }
            p.canvas.set(x, y, index);
        }

    // The flag: four waving panes, then the wordmark beside it.
    const std::array<std::uint8_t, 4> panes{9, 10, 12, 11};
    for (int k = 0; k < 4; ++k) {
        // Panes are 40 pixels square at a pitch of 44, leaving gaps of 4: k = 3 starts at 194,
        // 220.
        const int px0 = 150 + (k % 2) * 44, py0 = 176 + (k / 2) * 44;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // The shift depends on the screen column alone, so a whole column moves together
                // without holes, and upper and lower panes ride the same wave, up to 4 pixels each
                // way.
                const int wave = static_cast<int>(std::lround(4 * std::sin((px0 + x) / 14.0)));
                p.canvas.set(px0 + x, py0 + y + wave, panes[static_cast<std::size_t>(k)]);
            }
    }
    // Five bars trail off to the left of the flag, each 6 pixels further left, 14 lower and one
    // narrower than the last.
    for (int i = 0; i < 5; ++i)
        p.canvas.fill({128 - 6 * i, 186 + 14 * i, 10 - i, 6}, 0);
    // Each word is drawn twice, first in colour 0 and then in colour 15 a few pixels up and to the
    // left, so the first copy shows as a shadow. The order matters.
    p.canvas.text("Windows", 252, 198, 0, true, 5);
    p.canvas.text("Windows", 248, 194, 15, true, 5);
    p.canvas.text("95", 520, 172, 0, true, 4);
    p.canvas.text("95", 517, 169, 15, true, 4);
    return p;
}

// Both variants share one palette; safe selects a flat background of entry 0 with wording in entry
// 200, otherwise the wording stands on the blue wash.
Picture messagePicture(bool safe) {
    Picture p;
    windowsColours(p);
    // 16..111: a dark blue wash behind the wording.
    for (int i = 0; i < 96; ++i)
        p.palette[static_cast<std::size_t>(16 + i)] = {mix(4, 24, i / 95.0), mix(8, 40, i / 95.0),
                                                       mix(40, 120, i / 95.0)};
    // Lies clear of the wash entries, which end at 111.
    p.palette[200] = {255, 160, 40};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (safe) {
                p.canvas.set(x, y, 0);
                continue;
            }
            // Distance from the screen centre, with y stretched so that the glow is wider than it
            // is high. The centre gets level 95; in the corners d is about 1.06, which makes the
            // level negative, so the clamp to 0 is needed.
            const double d = std::hypot(x - 320.0, (y - 240.0) * 1.3) / 420.0;
            const int level =
                std::clamp(static_cast<int>(std::lround((1 - d) * 95 + ((x ^ y) & 1 ? 0.3 : -0.3))), 0, 95);
            p.canvas.set(x, y, static_cast<std::uint8_t>(16 + level));
        }
    auto centred = [&](const std::string& text, int y, std::uint8_t colour, int scale) {
        // The width is measured unscaled, with the same flag as the drawing call, then multiplied:
        // a width of 100 at scale 3 starts at 320 - 150 = 170.
        const int w = w95TextWidth(text, true) * scale;
        p.canvas.text(text, 320 - w / 2, y, colour, true, scale);
    };
    if (safe) {
        centred("The computer can be", 190, 200, 3);
        centred("switched off now.", 240, 200, 3);
    } else {
        centred("Shutting down", 190, 15, 3);
        centred("one moment, please...", 240, 7, 2);
    }
    return p;
}

// Returns false when compression cannot start or finish, or when the file cannot be opened or
// written.
bool write(const Picture& p, const std::filesystem::path& path) {
    std::vector<std::uint8_t> raw;
    raw.reserve(768 + p.canvas.px.size());
    for (const RGB& c : p.palette)
        raw.insert(raw.end(), c.begin(), c.end());
    raw.insert(raw.end(), p.canvas.px.begin(), p.canvas.px.end());

    z_stream z{};
    // The negative window size leaves out the zlib header and checksum, so a reader must inflate
    // with a negative window size too.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // The bound is large enough for the single Z_FINISH call below to complete; it needs the
    // stream already initialised.
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Shrinks only (erase, not resize, which some compilers take for a possible huge growth).
    out.erase(out.end() - static_cast<std::ptrdiff_t>(z.avail_out), out.end());
    // Comes before the check of rc so that the stream's memory is released on failure too.
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file.good();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_w95_pictures <bundle dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // Stops at the first failure; pictures already written stay in the folder.
    const bool ok = write(startPicture(), dir / "win95_start.bin") &&
                    write(messagePicture(false), dir / "win95_shutdown.bin") &&
                    write(messagePicture(true), dir / "win95_safe.bin");
    if (!ok) {
        std::fprintf(stderr, "make_w95_pictures: cannot write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
