#include "LinuxText.hpp"

std::string fillText(std::string_view text, const LinuxFill& values) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            const std::size_t close = text.find('}', i);
            if (close != std::string_view::npos) {
                const std::string_view key = text.substr(i + 1, close - i - 1);
                bool filled = false;
                for (const auto& [k, v] : values)
                    if (k == key) {
                        out += v;
                        filled = true;
                        break;
                    }
                if (filled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}
