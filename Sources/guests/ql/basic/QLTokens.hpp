// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// SuperBASIC text as the interpreter sees it: the keyword table and its abbreviations, tokens,
// the split of a line into statements, the check and the normalised form of a stored line, and
// numbers as PRINT shows them. All pure functions; texts are Latin-1.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct QLTok {
    enum class Kind { num, str, word, sym };
    Kind kind = Kind::sym;
    double number = 0; // num
    std::string text;  // str (without quotes), word (upper case), sym (one or two characters)

    static QLTok num(double v) { return {Kind::num, v, {}}; }
    static QLTok str(std::string s) { return {Kind::str, 0, std::move(s)}; }
    static QLTok word(std::string s) { return {Kind::word, 0, std::move(s)}; }
    static QLTok sym(std::string s) { return {Kind::sym, 0, std::move(s)}; }

    bool isWord(std::string_view w) const { return kind == Kind::word && text == w; }
    bool isSym(std::string_view s) const { return kind == Kind::sym && text == s; }
    // Same case and equal payload; numbers compare as doubles (NaN is unequal to itself).
    bool operator==(const QLTok& o) const;
};

using QLTokens = std::vector<QLTok>;

// The 69 keywords in their canonical form; the leading capitals are the shortest abbreviation.
extern const std::array<std::string_view, 69> qlKeywords;

// The canonical keyword a word stands for (any case, abbreviations allowed), or none.
std::optional<std::string_view> qlKeyword(std::string_view word);
// Throws QLSignal::error("bad line") for text it cannot read; REMark ends the tokens.
QLTokens qlTokenize(std::string_view text);
// The statements of one line: colons at parenthesis depth 0 split, an IF takes the rest.
std::vector<QLTokens> qlSplit(QLTokens tokens);
// Whether a numbered line's text (without the number) may be stored.
bool qlSyntaxOK(std::string_view text);
// The stored form: every keyword in its canonical mixed case, everything else unchanged.
std::string qlNormalize(std::string_view text);
// A number as PRINT shows it: whole numbers below 1e9 in digits, else seven significant digits
// with trailing zeros dropped; not finite gives "0". Never depends on the locale.
std::string qlFormat(double x);
// Latin-1 lower case.
std::string qlLower(std::string_view text);
std::string qlUpper(std::string_view text);
