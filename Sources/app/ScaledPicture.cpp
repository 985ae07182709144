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

// Scaled index i samples the source at its centre.
std::vector<int> sampling(int scaled, double exact, int source) {
    std::vector<int> out(static_cast<std::size_t>(scaled));
    for (int i = 0; i < scaled; ++i)
        out[i] = std::clamp(static_cast<int>(std::floor((i + 0.5) * source / exact)), 0, source - 1);
    return out;
}

// The scaled indices [first, last) that show source indices [from, to).
std::pair<int, int> showing(const std::vector<int>& map, int from, int to) {
    const auto first = std::lower_bound(map.begin(), map.end(), from);
    const auto last = std::lower_bound(first, map.end(), to);
    return {static_cast<int>(first - map.begin()), static_cast<int>(last - map.begin())};
}

} // namespace

void ScaledPicture::update(const RGBAImage& picture, double exactWidth, double exactHeight,
                           std::optional<PixelArea> changed) {
    lastUpdated_ = {};
    const int w = std::max(0, static_cast<int>(std::lround(exactWidth)));
    const int h = std::max(0, static_cast<int>(std::lround(exactHeight)));
    if (picture.width < 1 || picture.height < 1 || w < 1 || h < 1) {
        width_ = height_ = 0;
        pixels_.clear();
        return;
    }
    PixelArea area{0, 0, picture.width, picture.height};
    if (w != width_ || h != height_ || picture.width != sourceWidth_ || picture.height != sourceHeight_) {
        width_ = w;
        height_ = h;
        sourceWidth_ = picture.width;
        sourceHeight_ = picture.height;
        sourceColumn_ = sampling(w, exactWidth, picture.width);
        sourceRow_ = sampling(h, exactHeight, picture.height);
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

    const auto [cx0, cx1] = showing(sourceColumn_, area.x, area.x + area.width);
    const auto [cy0, cy1] = showing(sourceRow_, area.y, area.y + area.height);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    line_.resize(static_cast<std::size_t>(picture.width));
    int lastRow = -1;
    for (int y = cy0; y < cy1; ++y) {
        std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(y) * width_;
        const int sy = sourceRow_[y];
        if (sy == lastRow) {
            // Rows sampling the same picture row are copies of the row above.
            std::memcpy(out + cx0, out - width_ + cx0, static_cast<std::size_t>(cx1 - cx0) * 4);
            continue;
        }
        lastRow = sy;
        const std::uint8_t* src = picture.data.data() + static_cast<std::size_t>(sy) * picture.width * 4;
        for (int x = area.x; x < area.x + area.width; ++x) {
            const std::uint8_t* p = src + static_cast<std::size_t>(x) * 4;
            line_[x] = 0xFF000000u | static_cast<std::uint32_t>(p[0]) << 16 |
                       static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        }
        for (int x = cx0; x < cx1; ++x)
            out[x] = line_[sourceColumn_[x]];
    }
    lastUpdated_ = PixelArea{cx0, cy0, cx1 - cx0, cy1 - cy0};
}
