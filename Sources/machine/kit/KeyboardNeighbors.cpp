// SPDX-License-Identifier: GPL-2.0-or-later
#include "KeyboardNeighbors.hpp"

#include <array>
#include <atomic>
#include <cstdint>

#include "RandomSource.hpp"

namespace KeyboardNeighbors {
namespace {

// Code page 437 umlauts and sharp s.
constexpr char kAe = '\x84', kOe = '\x94', kUe = '\x81', kSharpS = '\xE1';
// The sharp s has no capital here, so upper() leaves it as it is.
constexpr char kAeUpper = '\x8E', kOeUpper = '\x99', kUeUpper = '\x9A';

struct Entry {
    char key;
    std::string_view neighbors;
};

// Umlauts as octal escapes (three digits at most, so the letter after one stays a letter):
// \204 ä, \224 ö, \201 ü, \341 ß.
constexpr Entry kQwerty[] = {
    {'q', "wa"},   {'a', "qwsz"},   {'w', "qeas"}, {'s', "weadzx"}, {'e', "wrsd"}, {'d', "ersfxc"},
    {'r', "etdf"}, {'f', "rtdgcv"}, {'t', "ryfg"}, {'g', "tyfhvb"}, {'y', "tugh"}, {'h', "yugjbn"},
    {'u', "yihj"}, {'j', "uihknm"}, {'i', "uojk"}, {'k', "iojlm"},  {'o', "ipkl"}, {'l', "opk"},
    {'p', "ol"},   {'z', "asx"},    {'x', "sdzc"}, {'c', "dfxv"},   {'v', "fgcb"}, {'b', "ghvn"},
    {'n', "hjbm"}, {'m', "jkn"},
};

// Beside the exchanged y and z, this table has rows for the umlauts and sharp s, which kQwerty
// lacks; on QWERTY those keys therefore have no neighbours.
constexpr Entry kQwertz[] = {
    {'q', "wa"},        {'a', "qwsy"},     {'w', "qeas"},    {'s', "weadyx"},     {'e', "wrsd"},
    {'d', "ersfxc"},    {'r', "etdf"},     {'f', "rtdgcv"},  {'t', "rzfg"},       {'g', "tzfhvb"},
    {'z', "tugh"},      {'h', "zugjbn"},   {'u', "zihj"},    {'j', "uihknm"},     {'i', "uojk"},
    {'k', "iojlm"},     {'o', "ipkl"},     {'l', "opk\224"}, {'p', "o\201l\224"}, {kOe, "l\204p\201"},
    {kUe, "p\224\204"}, {kAe, "\224\201"}, {'y', "asx"},     {'x', "sdyc"},       {'c', "dfxv"},
    {'v', "fgcb"},      {'b', "ghvn"},     {'n', "hjbm"},    {'m', "jkn"},        {kSharpS, "p0"},
};

using Table = std::array<std::string_view, 256>;

// Spreads the rows over all 256 byte values, so a lookup is one index and a key without a row
// yields an empty view. The cast to an unsigned byte matters where char is signed: '\x84' would
// otherwise be a negative index.
template <std::size_t N> Table build(const Entry (&entries)[N]) {
    Table t{};
    for (const Entry& e : entries)
        t[static_cast<std::uint8_t>(e.key)] = e.neighbors;
    return t;
}

const Table& table(Layout layout) {
    // Built on first use; static initialisation is safe against two first callers.
    static const Table qwertyNeighbors = build(kQwerty);
    static const Table qwertzNeighbors = build(kQwertz);
    return layout == Layout::qwertz ? qwertzNeighbors : qwertyNeighbors;
}

bool isUpper(char c) {
    return (c >= 'A' && c <= 'Z') || c == kAeUpper || c == kOeUpper || c == kUeUpper;
}

// The umlauts are mapped one by one because code page 437 puts no fixed distance between the
// cases: 10 for ä, 5 for ö, 25 for ü.
char lower(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if (c == kAeUpper) return kAe;
    if (c == kOeUpper) return kOe;
    if (c == kUeUpper) return kUe;
    return c;
}

char upper(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c == kAe) return kAeUpper;
    if (c == kOe) return kOeUpper;
    if (c == kUe) return kUeUpper;
    return c;
}

// Atomic so that threads may read it while it is set; relaxed order is enough because no other
// data is published with it.
std::atomic<Layout> g_detected{Layout::qwerty};

} // namespace

Layout detectedLayout() {
    return g_detected.load(std::memory_order_relaxed);
}

void setDetectedLayout(Layout layout) {
    g_detected.store(layout, std::memory_order_relaxed);
}

// Does not fold case: an upper-case key finds nothing. The view points into string literals and
// stays valid for the whole run.
std::string_view neighbors(char key, Layout layout) {
    return table(layout)[static_cast<std::uint8_t>(key)];
}

std::optional<char> neighbor(char c, Layout layout, RandomSource& random) {
    const std::string_view list = neighbors(lower(c), layout);
    // Must come before the draw: with an empty list the index would come out as 0 and read past
    // its end.
    if (list.empty()) return std::nullopt;
    const char pick = list[static_cast<std::size_t>(random.uniformInt(0, static_cast<int>(list.size()) - 1))];
    // 'Q' is looked up as 'q', whose list is "wa"; a draw of 1 picks 'a', returned as 'A'. A
    // neighbour without a capital, such as the 0 beside ß, comes back unchanged.
    return isUpper(c) ? upper(pick) : pick;
}

} // namespace KeyboardNeighbors
