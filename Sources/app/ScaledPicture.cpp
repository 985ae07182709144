#include "ScaledPicture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

PixelArea PixelArea::united(const PixelArea& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    const int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
    return PixelArea{x0, y0, x1 - x0, y1 - y0};
}

namespace {

// 0xFFRRGGBB blended: `w` of 256 parts of `b`. Without branches, so the loops vectorise.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((a & 0xFF00u) * v + (b & 0xFF00u) * w) >> 8) & 0xFF00u;
    return 0xFF000000u | rb | g;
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
    for (int i = 0; i < scaled; ++i) {
        const double u = std::clamp((i + 0.5) * static_cast<double>(enlarged) / scaled - 0.5, 0.0,
                                    static_cast<double>(enlarged - 1));
        const long long e = static_cast<long long>(std::floor(u));
        const long long next = std::min(e + 1, enlarged - 1);
        t.first[i] = static_cast<int>(e / factor);
        t.second[i] = static_cast<int>(next / factor);
        t.weight[i] = t.first[i] == t.second[i] ? 0 : static_cast<std::uint32_t>(std::lround((u - e) * 256));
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

void ScaledPicture::update(const RGBAImage& picture, double exactWidth, double exactHeight,
                           std::optional<PixelArea> changed) {
    lastUpdated_ = {};
    const int w = std::max(0, static_cast<int>(std::lround(exactWidth)));
    const int h = std::max(0, static_cast<int>(std::lround(exactHeight)));
    if (picture.width < 1 || picture.height < 1 || w < 1 || h < 1) {
        width_ = height_ = 0;
        pixels_ = {};
        return;
    }
    PixelArea area{0, 0, picture.width, picture.height};
    if (w != width_ || h != height_ || picture.width != sourceWidth_ || picture.height != sourceHeight_) {
        width_ = w;
        height_ = h;
        sourceWidth_ = picture.width;
        sourceHeight_ = picture.height;
        columns_ = taps(w, picture.width);
        rows_ = taps(h, picture.height);
        pixels_.assign(static_cast<std::size_t>(w) * h, 0xFF000000u);
    } else if (!changed) {
        return;
    } else {
        const int x0 = std::max(changed->x, 0), y0 = std::max(changed->y, 0);
        const int x1 = std::min(changed->x + changed->width, picture.width);
        const int y1 = std::min(changed->y + changed->height, picture.height);
        if (x0 >= x1 || y0 >= y1) return;
        area = PixelArea{x0, y0, x1 - x0, y1 - y0};
    }

    // Plain ints, not structured bindings: clang 14 cannot capture those in a lambda.
    const std::pair<int, int> columnSpan = reading(columns_.first, columns_.second, area.x, area.x + area.width);
    const std::pair<int, int> rowSpan = reading(rows_.first, rows_.second, area.y, area.y + area.height);
    const int cx0 = columnSpan.first, cx1 = columnSpan.second;
    const int cy0 = rowSpan.first, cy1 = rowSpan.second;
    if (cx0 >= cx1 || cy0 >= cy1) return;
    // The source columns the scaled columns [cx0, cx1) read.
    const int sx0 = columns_.first[cx0], sx1 = columns_.second[cx1 - 1] + 1;
    // One spare source pixel, and spare room for the runs' four-wide writes and the seams' slot.
    source_.resize(static_cast<std::size_t>(picture.width) + 1);
    upper_.resize(static_cast<std::size_t>(w) + 8);
    lower_.resize(static_cast<std::size_t>(w) + 8);
    // One source row smoothed across into `line` (scaled columns [cx0, cx1)).
    auto across = [&](int sy, std::vector<std::uint32_t>& line) {
        const std::uint8_t* src = picture.data.data() + static_cast<std::size_t>(sy) * picture.width * 4;
        for (int x = sx0; x < sx1; ++x) {
            const std::uint8_t* p = src + static_cast<std::size_t>(x) * 4;
            source_[x] = 0xFF000000u | static_cast<std::uint32_t>(p[0]) << 16 |
                         static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        }
        source_[sx1] = source_[sx1 - 1];
        std::uint32_t* to = line.data();
        if (columns_.runs) {
            // Each source pixel fills its whole run (the line is scratch, with spare room past
            // its end), four at a time; only a seam between unlike pixels blends.
            const int* runStart = columns_.runStart.data();
            const int* seamAt = columns_.seamAt.data();
            const std::uint32_t* seamWeight = columns_.seamWeight.data();
            std::uint32_t next = source_[sx0];
            for (int j = sx0; j < sx1; ++j) {
                const std::uint32_t v = next;
                next = source_[j + 1];
                const std::uint32_t quad[4] = {v, v, v, v};
                for (int x = runStart[j]; x < runStart[j + 1]; x += 4)
                    std::memcpy(to + x, quad, sizeof quad);
                if (v != next) to[seamAt[j]] = blend(v, next, seamWeight[j]);
            }
            return;
        }
        const int* first = columns_.first.data();
        const std::uint32_t* from = source_.data();
        for (int x = cx0; x < cx1; ++x)
            to[x] = from[first[x]];
        // Only the seams between two source pixels blend.
        for (auto seam = std::lower_bound(columns_.seams.begin(), columns_.seams.end(), cx0);
             seam != columns_.seams.end() && *seam < cx1; ++seam) {
            const std::uint32_t a = from[first[*seam]], b = from[columns_.second[*seam]];
            if (a != b) to[*seam] = blend(a, b, columns_.weight[*seam]);
        }
    };
    int upperRow = -1, lowerRow = -1;
    for (int y = cy0; y < cy1; ++y) {
        std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(y) * width_;
        const int r0 = rows_.first[y], r1 = rows_.second[y];
        const std::uint32_t wy = rows_.weight[y];
        if (y > cy0 && r0 == rows_.first[y - 1] && r1 == rows_.second[y - 1] && wy == rows_.weight[y - 1]) {
            // Rows reading the same source rows alike are copies of the row above.
            std::memcpy(out + cx0, out - width_ + cx0, static_cast<std::size_t>(cx1 - cx0) * 4);
            continue;
        }
        if (r0 != upperRow) {
            if (r0 == lowerRow) {
                std::swap(upper_, lower_);
                std::swap(upperRow, lowerRow);
            } else {
                across(r0, upper_);
                upperRow = r0;
            }
        }
        const std::size_t bytes = static_cast<std::size_t>(cx1 - cx0) * 4;
        if (wy != 0 && r1 != lowerRow) {
            across(r1, lower_);
            lowerRow = r1;
        }
        // Between two alike rows (a text cell's blank rows) the seam is a plain copy as well.
        if (wy == 0 || std::memcmp(upper_.data() + cx0, lower_.data() + cx0, bytes) == 0) {
            std::memcpy(out + cx0, upper_.data() + cx0, bytes);
            continue;
        }
        const std::uint32_t* upper = upper_.data();
        const std::uint32_t* lower = lower_.data();
        for (int x = cx0; x < cx1; ++x) {
            const std::uint32_t a = upper[x], b = lower[x];
            out[x] = a == b ? a : blend(a, b, wy);
        }
    }
    lastUpdated_ = PixelArea{cx0, cy0, cx1 - cx0, cy1 - cy0};
}
