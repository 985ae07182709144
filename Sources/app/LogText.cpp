// SPDX-License-Identifier: GPL-2.0-or-later
#include "LogText.hpp"

#include <algorithm>

#include "Text.hpp"

// Makes foreign text and time readings fit for a log line, walking text one UTF-8 sequence at a
// time.
std::string cleanForLog(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Text::utf8SequenceLength(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        const bool c0 = n == 1 && (lead < 0x20 || lead == 0x7F);
        // C2 80 to C2 9F encode the control characters U+0080 to U+009F; C2 A0 and above pass.
        const bool c1 = n == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (n == 0 || c0 || c1) {
            out += '?';
            // A broken byte has length 0, so stepping by 1 keeps the loop moving.
            i += n == 0 ? 1 : n;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}

std::string wholeSeconds(double seconds) {
    // A reading beyond any real idle time stays printable.
    return std::to_string(static_cast<long long>(std::clamp(seconds, 0.0, 1e15)));
}
