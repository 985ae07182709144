// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxText.hpp"

#include <algorithm>

// Copies a text and puts values in place of its "{key}" markers, taking the first pair whose key
// matches exactly, while unknown or unclosed markers stay as they are.
std::string fillText(std::string_view text, const LinuxFill& values) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // The text up to the next brace goes over as it is.
        const std::size_t open = std::min(text.find('{', i), text.size());
        out.append(text.substr(i, open - i));
        i = open;
        if (i == text.size()) break;
        const std::size_t close = text.find('}', i);
        if (close != std::string_view::npos) {
            const std::string_view key = text.substr(i + 1, close - i - 1);
            bool filled = false;
            for (const auto& [k, v] : values)
                if (k == key) {
                    // Goes straight to the output and is not searched again, so braces inside a
                    // value stay.
                    out += v;
                    filled = true;
                    break;
                }
            if (filled) {
                i = close + 1;
                continue;
            }
        }
        // Only the brace is passed over, so a marker behind it is still found: with i = 3, "{x{i}"
        // becomes "{x3".
        out += text[i++];
    }
    return out;
}
