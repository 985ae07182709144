#include "PsionText.hpp"

#include <cerrno>
#include <cstdlib>

namespace psion {

bool isSpace(unsigned char c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0;
}
bool isAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isNumeric(unsigned char c) {
    return isAsciiDigit(c) || c == 0xB2 || c == 0xB3 || c == 0xB9 || c == 0xBC || c == 0xBD || c == 0xBE;
}
bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xAA || c == 0xB5 || c == 0xBA ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
}
unsigned char upper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    return c;
}
unsigned char lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}
std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    return out;
}

namespace {
template <class Pred> std::string trim(std::string_view text, Pred drop) {
    std::size_t a = 0, b = text.size();
    while (a < b && drop(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && drop(static_cast<unsigned char>(text[b - 1])))
        --b;
    return std::string(text.substr(a, b - a));
}
} // namespace

std::string trimBlanks(std::string_view text) {
    return trim(text, [](unsigned char c) { return c == ' ' || c == '\t'; });
}
std::string trimWhitespace(std::string_view text) {
    return trim(text, isSpace);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<double> readNumber(std::string_view text) {
    if (text.empty() || isSpace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return v;
}

std::optional<long long> readInteger(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!isAsciiDigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
    const std::string copy(text);
    errno = 0;
    const long long v = std::strtoll(copy.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return v;
}

} // namespace psion
