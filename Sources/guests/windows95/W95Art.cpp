// SPDX-License-Identifier: GPL-2.0-or-later
#include "W95Art.hpp"

namespace {

int hexDigit(char c) {
    // 87 is 'a' - 10, so 'f' (102) gives 15. Letters in the art must be lower case.
    return (c >= '0' && c <= '9') ? c - '0' : c - 87;
}

// The first row sets the width for the whole sprite; longer rows are cut there.
template <class Rows> W95Sprite buildSprite(const Rows& rows) {
    W95Sprite s;
    s.h = static_cast<int>(rows.size());
    s.w = rows.empty() ? 0 : static_cast<int>(std::string_view(rows[0]).size() / 2);
    // Every pixel starts transparent, so the loop below only has to write the opaque ones.
    s.px.assign(static_cast<std::size_t>(s.w * s.h), -1);
    for (int j = 0; j < s.h; ++j) {
        const std::string_view row(rows[static_cast<std::size_t>(j)]);
        for (int i = 0; i < s.w; ++i) {
            const std::size_t at = static_cast<std::size_t>(2 * i);
            // Needs both characters of the pair, so an odd one at the end of a row is ignored.
            if (row.size() < at + 2 || row[at] == '.') continue;
            // Two digits make one palette index: "1f" gives 16 * 1 + 15 = 31.
            s.px[static_cast<std::size_t>(j * s.w + i)] =
                static_cast<std::int16_t>(16 * hexDigit(row[at]) + hexDigit(row[at + 1]));
        }
    }
    return s;
}

// The scroll arrows: one character per pixel, "K" black.
W95Sprite arrowSprite(bool up) {
    // One drawing serves both arrows: the down arrow reads these rows from last to first.
    static constexpr const char* rows[4] = {"...K...", "..KKK..", ".KKKKK.", "KKKKKKK"};
    W95Sprite s;
    s.w = 7;
    s.h = 4;
    s.px.assign(28, -1);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 7; ++i)
            if (rows[up ? j : 3 - j][i] == 'K') s.px[static_cast<std::size_t>(j * 7 + i)] = 0;
    return s;
}

} // namespace

W95Sprite W95Sprite::fromRows(std::span<const std::string> rows) {
    return buildSprite(rows);
}
W95Sprite W95Sprite::fromRows(std::span<const char* const> rows) {
    return buildSprite(rows);
}

const std::map<std::string, W95Sprite, std::less<>>& W95Art::all() {
    // Built on the first call and kept for the whole run, so references handed out by get stay
    // valid.
    static const auto table = [] {
        std::map<std::string, W95Sprite, std::less<>> m;
        for (const W95SpriteRows& art : w95SpriteArt())
            m.emplace(art.name, W95Sprite::fromRows(std::span<const char* const>(art.rows)));
        return m;
    }();
    return table;
}

const W95Sprite& W95Art::get(std::string_view name) {
    const auto& table = all();
    if (auto it = table.find(name); it != table.end()) return it->second;
    // Dereferenced without a test: the art table must hold a sprite named "document".
    return table.find("document")->second;
}

const W95Sprite& W95Art::scrollUp() {
    static const W95Sprite s = arrowSprite(true);
    return s;
}

const W95Sprite& W95Art::scrollDown() {
    static const W95Sprite s = arrowSprite(false);
    return s;
}
