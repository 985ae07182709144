// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScaledPicture.hpp"

#include "DOSScreen.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

PixelArea PixelArea::united(const PixelArea& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    const int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
    return PixelArea{x0, y0, x1 - x0, y1 - y0};
}

void PixelAreas::add(const PixelArea& area) {
    if (area.empty()) return;
    std::vector<DOSPixelBox> boxes;
    boxes.reserve(areas_.size() + 1);
    for (const PixelArea& a : areas_)
        boxes.push_back({a.x, a.y, a.width, a.height});
    boxes.push_back({area.x, area.y, area.width, area.height});
    dosMergeBoxes(boxes, kMost);
    areas_.clear();
    for (const DOSPixelBox& b : boxes)
        areas_.push_back({b.x, b.y, b.width, b.height});
}

void PixelAreas::add(const PixelAreas& areas) {
    for (const PixelArea& a : areas)
        add(a);
}

PixelArea PixelAreas::bounding() const {
    PixelArea all;
    for (const PixelArea& a : areas_)
        all = all.united(a);
    return all;
}

namespace {

// 0xFFRRGGBB blended: `w` of 256 parts of `b`. Without branches, so the loops vectorise.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((a & 0xFF00u) * v + (b & 0xFF00u) * w) >> 8) & 0xFF00u;
    return 0xFF000000u | rb | g;
}

// Lines `a` and `b` blended pixel by pixel, four at a time with each channel widened to 16 bits
// (a pixel blended with itself stays as it is, so nothing is tested).
void blendLine(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n, std::uint32_t w) {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Wide = std::uint16_t __attribute__((vector_size(32)));
    const auto wb = static_cast<std::uint16_t>(w), wa = static_cast<std::uint16_t>(256 - w);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        Bytes p, q;
        std::memcpy(&p, a + x, sizeof p);
        std::memcpy(&q, b + x, sizeof q);
        const Wide mixed =
            (__builtin_convertvector(p, Wide) * wa + __builtin_convertvector(q, Wide) * wb) >> 8;
        const Bytes r = __builtin_convertvector(mixed, Bytes);
        std::memcpy(out + x, &r, sizeof r);
    }
    for (; x < n; ++x)
        out[x] = blend(a[x], b[x], w);
}

static_assert(std::endian::native == std::endian::little, "toNative reads RGBA bytes as one word");

// `n` RGBA pixels as 0xFFRRGGBB, four at a time.
void toNative(const std::uint8_t* rgba, std::uint32_t* out, int n) {
    using Quad = std::uint32_t __attribute__((vector_size(16)));
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        Quad v;
        std::memcpy(&v, rgba + 4 * x, sizeof v); // bytes R, G, B, A: 0xAABBGGRR on this machine
        const Quad r = 0xFF000000u | (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu);
        std::memcpy(out + x, &r, sizeof r);
    }
    for (; x < n; ++x) {
        const std::uint8_t* p = rgba + 4 * x;
        out[x] = 0xFF000000u | static_cast<std::uint32_t>(p[0]) << 16 |
                 static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
}

// The scaled indices [first, last) that read source indices [from, to).
std::pair<int, int> reading(const std::vector<int>& first, const std::vector<int>& second, int from, int to) {
    const auto begin = std::lower_bound(second.begin(), second.end(), from);
    const auto end = std::lower_bound(first.begin(), first.end(), to);
    return {static_cast<int>(begin - second.begin()), static_cast<int>(end - first.begin())};
}

} // namespace

ScaledPicture::Taps ScaledPicture::taps(int scaled, int source) {
    // The whole-pixel enlargement at or above the scaled size, then linear steps down from it.
    const int factor = std::max(1, (scaled + source - 1) / source);
    const long long enlarged = static_cast<long long>(factor) * source;
    Taps t;
    t.first.resize(static_cast<std::size_t>(scaled));
    t.second.resize(static_cast<std::size_t>(scaled));
    t.weight.resize(static_cast<std::size_t>(scaled));
    // Pixel i's centre in enlarged pixels is ((2i + 1) * enlarged - scaled) / (2 * scaled), worked
    // out in whole numbers: the taps of i + k are those of i moved by whole source pixels whenever
    // k scaled pixels are a whole number of source pixels, so a moved picture scales to a moved
    // picture exactly.
    const long long denominator = 2LL * scaled;
    for (int i = 0; i < scaled; ++i) {
        const long long numerator = (2LL * i + 1) * enlarged - scaled;
        long long e = numerator / denominator, remainder = numerator % denominator;
        if (e >= enlarged - 1) {
            e = enlarged - 1;
            remainder = 0;
        }
        const long long next = std::min(e + 1, enlarged - 1);
        t.first[i] = static_cast<int>(e / factor);
        t.second[i] = static_cast<int>(next / factor);
        // The fraction in 256ths, halves rounded up.
        const auto w = static_cast<std::uint32_t>((remainder * 512 + denominator) / (2 * denominator));
        t.weight[i] = t.first[i] == t.second[i] ? 0 : w;
        if (t.weight[i] != 0) t.seams.push_back(i);
    }
    // Source pixel j shows in the scaled run [runStart[j], runStart[j + 1]), blended at most at
    // one seam with j + 1 (the steps are at least one enlarged pixel apart).
    // Without a seam a pixel's seam is the spare slot past the end, with weight 0.
    t.runStart.assign(static_cast<std::size_t>(source) + 1, scaled);
    t.seamAt.assign(static_cast<std::size_t>(source), scaled);
    t.seamWeight.assign(static_cast<std::size_t>(source), 0);
    for (int i = scaled - 1; i >= 0; --i)
        t.runStart[t.first[i]] = i;
    for (int j = source - 1; j >= 0; --j)
        t.runStart[j] = std::min(t.runStart[j], t.runStart[j + 1]);
    for (const int i : t.seams) {
        const int j = t.first[i];
        if (t.seamAt[j] != scaled || t.second[i] != j + 1) t.runs = false;
        t.seamAt[j] = i;
        t.seamWeight[j] = t.weight[i];
    }
    return t;
}

bool ScaledPicture::fit(const RGBAImage& picture, int w, int h) {
    if (w == width_ && h == height_ && picture.width == sourceWidth_ && picture.height == sourceHeight_)
        return false;
    width_ = w;
    height_ = h;
    sourceWidth_ = picture.width;
    sourceHeight_ = picture.height;
    columns_ = taps(w, picture.width);
    rows_ = taps(h, picture.height);
    pixels_ = {};
    lines_ = {};
    lineStride_ = static_cast<std::size_t>(w) + 8;
    slots_.resize(static_cast<std::size_t>(picture.height));
    for (int r = 0; r < picture.height; ++r)
        slots_[static_cast<std::size_t>(r)] = r;
    stale_.assign(static_cast<std::size_t>(picture.height), Span{0, picture.width});
    return true;
}

bool ScaledPicture::follow(const RGBAImage& picture, double exactWidth, double exactHeight, int scrolled,
                           const PixelAreas& changed) {
    const int w = std::max(0, static_cast<int>(std::lround(exactWidth)));
    const int h = std::max(0, static_cast<int>(std::lround(exactHeight)));
    if (picture.width < 1 || picture.height < 1 || w < 1 || h < 1) {
        width_ = height_ = 0;
        pixels_ = {};
        lines_ = {};
        return false;
    }
    if (fit(picture, w, h)) return true;
    // Rows [from, to), source columns [x0, x1) are to be smoothed again.
    auto forget = [&](int from, int to, int x0, int x1) {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, sourceWidth_);
        if (x0 >= x1) return;
        for (int r = std::max(from, 0); r < std::min(to, sourceHeight_); ++r) {
            Span& span = stale_[static_cast<std::size_t>(slots_[static_cast<std::size_t>(r)])];
            span = span.from < span.to ? Span{std::min(span.from, x0), std::max(span.to, x1)} : Span{x0, x1};
        }
    };
    if (scrolled >= sourceHeight_) {
        forget(0, sourceHeight_, 0, sourceWidth_);
    } else if (scrolled > 0) {
        // The lines move up with their rows; the rows coming in at the bottom are made anew.
        std::rotate(slots_.begin(), slots_.begin() + scrolled, slots_.end());
        forget(sourceHeight_ - scrolled, sourceHeight_, 0, sourceWidth_);
    }
    for (const PixelArea& c : changed)
        forget(c.y, c.y + c.height, c.x, c.x + c.width);
    return false;
}

void ScaledPicture::update(const RGBAImage& picture, double exactWidth, double exactHeight,
                           const PixelAreas& changed, int scrolled) {
    lastUpdated_ = {};
    const bool fresh = follow(picture, exactWidth, exactHeight, scrolled, changed);
    if (width_ < 1) return;
    const int w = width_, h = height_;
    if (fresh || pixels_.size() != static_cast<std::size_t>(w) * h) {
        pixels_.assign(static_cast<std::size_t>(w) * h, 0xFF000000u);
    } else if (scrolled > 0) {
        // Moved rows show everywhere.
    } else {
        // Each changed area is scaled again on its own.
        for (const PixelArea& c : changed) {
            const int x0 = std::max(c.x, 0), y0 = std::max(c.y, 0);
            const int x1 = std::min(c.x + c.width, picture.width);
            const int y1 = std::min(c.y + c.height, picture.height);
            if (x0 >= x1 || y0 >= y1) continue;
            const std::pair<int, int> columnSpan = reading(columns_.first, columns_.second, x0, x1);
            const std::pair<int, int> rowSpan = reading(rows_.first, rows_.second, y0, y1);
            const int cx0 = columnSpan.first, cx1 = columnSpan.second;
            const int cy0 = rowSpan.first, cy1 = rowSpan.second;
            if (cx0 >= cx1 || cy0 >= cy1) continue;
            render(picture, cx0, cy0, cx1, cy1, pixels_.data(), width_);
            lastUpdated_ = lastUpdated_.united(PixelArea{cx0, cy0, cx1 - cx0, cy1 - cy0});
        }
        return;
    }
    render(picture, 0, 0, w, h, pixels_.data(), width_);
    lastUpdated_ = PixelArea{0, 0, w, h};
}

void ScaledPicture::draw(const RGBAImage& picture, const PixelArea& area, std::uint32_t* dest,
                         std::ptrdiff_t stride) {
    lastUpdated_ = {};
    if (width_ < 1 || picture.width != sourceWidth_ || picture.height != sourceHeight_) return;
    const int cx0 = std::max(area.x, 0), cy0 = std::max(area.y, 0);
    const int cx1 = std::min(area.x + area.width, width_), cy1 = std::min(area.y + area.height, height_);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    render(picture, cx0, cy0, cx1, cy1, dest, stride);
    lastUpdated_ = PixelArea{cx0, cy0, cx1 - cx0, cy1 - cy0};
}

const std::uint32_t* ScaledPicture::line(const RGBAImage& picture, int sy, int sx0, int sx1) {
    const auto slot = static_cast<std::size_t>(slots_[static_cast<std::size_t>(sy)]);
    if (lines_.empty()) lines_.assign(lineStride_ * static_cast<std::size_t>(sourceHeight_), 0);
    std::uint32_t* to = lines_.data() + slot * lineStride_;
    Span& staleNow = stale_[slot];
    if (staleNow.from >= staleNow.to) return to;
    const std::size_t rowBytes = static_cast<std::size_t>(sourceWidth_) * 4;
    const std::uint8_t* row = picture.bits() + static_cast<std::size_t>(sy) * rowBytes;
    // Only the stale columns asked for are made: two changes far apart on the same rows leave
    // the columns between them as they are. What is left stays stale (all of it, should the
    // columns asked for lie inside; making them again later gives the same pixels).
    const Span stale{std::max(staleNow.from, sx0), std::min(staleNow.to, sx1)};
    if (stale.from >= stale.to) return to;
    if (stale.from == staleNow.from)
        staleNow = stale.to < staleNow.to ? Span{stale.to, staleNow.to} : Span{};
    else if (stale.to == staleNow.to)
        staleNow = Span{staleNow.from, stale.from};
    if (sy > 0 && stale.from == 0 && stale.to == sourceWidth_) {
        // A row alike to the one above (a blank stretch of the screen) takes its line as it is.
        const auto above = static_cast<std::size_t>(slots_[static_cast<std::size_t>(sy) - 1]);
        if (stale_[above].from >= stale_[above].to && std::memcmp(row - rowBytes, row, rowBytes) == 0) {
            std::memcpy(to, lines_.data() + above * lineStride_, static_cast<std::size_t>(width_) * 4);
            return to;
        }
    }
    // The stale source columns smoothed across again, with the seam before them, which blends
    // the column before with the first of them (the line has spare room past its end for the
    // runs' four-wide writes and the seams' slot).
    const int sw = sourceWidth_;
    const int a = std::max(stale.from - 1, 0), b = stale.to;
    source_.resize(static_cast<std::size_t>(sw) + 1);
    const int readTo = std::min(b + 1, sw);
    toNative(row + static_cast<std::size_t>(a) * 4, source_.data() + a, readTo - a);
    source_[static_cast<std::size_t>(sw)] = source_[static_cast<std::size_t>(sw) - 1];
    const std::uint32_t* from = source_.data();
    if (columns_.runs) {
        // Each source pixel fills its whole run, four at a time; only a seam between unlike
        // pixels blends.
        const int* runStart = columns_.runStart.data();
        const int* seamAt = columns_.seamAt.data();
        const std::uint32_t* seamWeight = columns_.seamWeight.data();
        // Past the end of the line there is spare room to write into.
        const int limit = b == sw ? width_ + 8 : runStart[b];
        std::uint32_t next = from[a];
        for (int j = a; j < b; ++j) {
            const std::uint32_t v = next;
            next = from[j + 1];
            const std::uint32_t quad[4] = {v, v, v, v};
            // The four-wide writes may run into the runs after, which are written next; near
            // the end of the stale columns, whose next runs stay, only the run itself is written.
            if (runStart[j + 1] + 3 < limit) {
                for (int x = runStart[j]; x < runStart[j + 1]; x += 4)
                    std::memcpy(to + x, quad, sizeof quad);
            } else {
                std::fill(to + runStart[j], to + runStart[j + 1], v);
            }
            if (v != next) to[seamAt[j]] = blend(v, next, seamWeight[j]);
        }
        return to;
    }
    // The scaled columns that read the stale source columns.
    const std::pair<int, int> span = reading(columns_.first, columns_.second, stale.from, stale.to);
    const int* first = columns_.first.data();
    for (int x = span.first; x < span.second; ++x)
        to[x] = from[first[x]];
    // Only the seams between two source pixels blend.
    for (auto seam = std::lower_bound(columns_.seams.begin(), columns_.seams.end(), span.first);
         seam != columns_.seams.end() && *seam < span.second; ++seam) {
        const std::uint32_t p = from[first[*seam]], q = from[columns_.second[*seam]];
        if (p != q) to[*seam] = blend(p, q, columns_.weight[*seam]);
    }
    return to;
}

void ScaledPicture::render(const RGBAImage& picture, int cx0, int cy0, int cx1, int cy1, std::uint32_t* dest,
                           std::ptrdiff_t stride) {
    // The source columns the scaled columns [cx0, cx1) read.
    const int sx0 = columns_.first[cx0], sx1 = columns_.second[cx1 - 1] + 1;
    const std::size_t sourceBytes = static_cast<std::size_t>(sx1 - sx0) * 4;
    auto sourceRow = [&](int sy) {
        return picture.bits() + (static_cast<std::size_t>(sy) * picture.width + sx0) * 4;
    };
    const std::size_t bytes = static_cast<std::size_t>(cx1 - cx0) * 4;
    for (int y = cy0; y < cy1; ++y) {
        std::uint32_t* out = dest + static_cast<std::ptrdiff_t>(y) * stride;
        const int r0 = rows_.first[y], r1 = rows_.second[y];
        const std::uint32_t wy = rows_.weight[y];
        if (y > cy0 && r0 == rows_.first[y - 1] && r1 == rows_.second[y - 1] && wy == rows_.weight[y - 1]) {
            // Rows reading the same source rows alike are copies of the row above.
            std::memcpy(out + cx0, out - stride + cx0, bytes);
            continue;
        }
        const std::uint32_t* upper = line(picture, r0, sx0, sx1);
        // Between two alike rows (a text cell's blank rows, an empty line) the seam is a plain
        // copy as well.
        if (wy == 0 || r0 == r1 || std::memcmp(sourceRow(r0), sourceRow(r1), sourceBytes) == 0) {
            std::memcpy(out + cx0, upper + cx0, bytes);
            continue;
        }
        blendLine(upper + cx0, line(picture, r1, sx0, sx1) + cx0, out + cx0, cx1 - cx0, wy);
    }
}
