// SPDX-License-Identifier: GPL-2.0-or-later
// The drive's path rules and wildcard matching on any text: normalising is idempotent, leaves
// no doubled backslash, no small ASCII letter and no trailing backslash but the root's, and the
// matcher agrees with a plain reference matcher.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "VornFilesystem.hpp"

namespace {

// The rule spelt out: '*' any run, '?' any one character (callers give both in upper case).
bool reference(std::string_view p, std::string_view n) {
    std::vector<std::vector<char>> memo(p.size() + 1, std::vector<char>(n.size() + 1, -1));
    auto go = [&](auto& self, std::size_t i, std::size_t j) -> bool {
        char& m = memo[i][j];
        if (m >= 0) return m;
        bool r;
        if (i == p.size())
            r = j == n.size();
        else if (p[i] == '*')
            r = self(self, i + 1, j) || (j < n.size() && self(self, i, j + 1));
        else
            r = j < n.size() && (p[i] == '?' || p[i] == n[j]) && self(self, i + 1, j + 1);
        m = r;
        return r;
    };
    return go(go, 0, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string once = VornFilesystem::normalizePath(text);
    if (VornFilesystem::normalizePath(once) != once) std::abort();
    if (once.find("\\\\") != std::string::npos) std::abort();
    for (char c : once)
        if (c >= 'a' && c <= 'z') std::abort();
    if (once.size() > 3 && once.back() == '\\') std::abort();

    // The first line is the pattern, the rest the name; both kept short for the reference.
    const auto cut = text.find('\n');
    if (cut == std::string_view::npos) return 0;
    const std::string_view pattern = text.substr(0, std::min<std::size_t>(cut, 64));
    const std::string_view name = text.substr(cut + 1, 64);
    if (VornFilesystem::matchWildcard(pattern, name) != reference(pattern, name)) std::abort();
    return 0;
}
