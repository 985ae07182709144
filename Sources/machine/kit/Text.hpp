// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Small text helpers shared by the shell's commands, the drive and the settings file.
// Numbers go through <charconv> only, so the desktop's locale never changes what a guest
// reads or prints.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace Text {

// a-z to A-Z; every other byte (code page 437 letters included) stays.
inline std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Length of the well-formed UTF-8 sequence that starts at s[i], else 0 (a stray or missing
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut end).
inline std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    const std::size_t n = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0; // overlong
    if (lead == 0xED && byte(i + 1) > 0x9F) return 0; // surrogate
    if (lead == 0xF0 && byte(i + 1) < 0x90) return 0; // overlong
    if (lead == 0xF4 && byte(i + 1) > 0x8F) return 0; // past U+10FFFF
    return n;
}

inline bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// An optional sign and at least one digit, nothing else, within 64 bits.
inline std::optional<long long> parseDecimal(std::string_view s) {
    std::string_view digits = s;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

namespace detail {
// Whether a decimal text that from_chars found out of range is too large (else too small).
inline bool overflows(std::string_view digits) {
    long long magnitude = 0;
    std::size_t i = 0;
    bool seenNonZero = false, afterPoint = false;
    for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
        const char c = digits[i];
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (c != '0') seenNonZero = true;
            if (!afterPoint && seenNonZero) ++magnitude;
            if (afterPoint && !seenNonZero) --magnitude;
        }
    }
    long long exponent = 0;
    if (i < digits.size()) {
        const std::string_view e = digits.substr(i + 1);
        const bool negative = !e.empty() && e.front() == '-';
        for (char c : e)
            if (c >= '0' && c <= '9')
                exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent > 0;
}
} // namespace detail

// The whole text as a real, the C conversion in the C locale: an optional sign, digits with
// an optional point and exponent, or inf or nan. A value too large reads as infinity, one too
// small as zero. Nothing when the text is empty or anything is left over.
inline std::optional<double> readReal(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    double out = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (end != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        out = detail::overflows(s) ? HUGE_VAL : 0.0;
    else if (ec != std::errc())
        return std::nullopt;
    return negative ? -out : out;
}

// v with this many decimals, as "%.*f" in the C locale; right-aligned to width when shorter.
inline std::string fixed(double v, int decimals, std::size_t width = 0) {
    char buf[400]; // the largest double has 309 digits before the point
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::clamp(decimals, 0, 60));
    std::string out = ec == std::errc() ? std::string(buf, end) : std::string("?");
    if (out.size() < width) out.insert(0, width - out.size(), ' ');
    return out;
}

// v with this many significant digits, as "%.*g" in the C locale.
inline std::string general(double v, int digits = 6) {
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, std::clamp(digits, 1, 17));
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// The cases whose names are matched in any letter case, their capital forms made once: a
// configuration file asks for every line it reads.
template <class Case, std::size_t N> class UpperNames {
  public:
    template <class NameOf> UpperNames(const std::array<Case, N>& cases, NameOf nameOf) : cases_(cases) {
        for (std::size_t i = 0; i < N; ++i)
            upper_[i] = asciiUpper(nameOf(cases[i]));
    }
    std::optional<Case> find(std::string_view name) const {
        const std::string k = asciiUpper(name);
        for (std::size_t i = 0; i < N; ++i)
            if (upper_[i] == k) return cases_[i];
        return std::nullopt;
    }

  private:
    std::array<Case, N> cases_;
    std::array<std::string, N> upper_;
};

} // namespace Text
