// SPDX-License-Identifier: GPL-2.0-or-later
#include "QLTokens.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "QLSignal.hpp"

// Turns lines of SuperBASIC text into tokens, statements and a stored form, and numbers into text.
// qlTokenize reads a line from left to right, asks qlKeyword about each word and stores keywords
// in full capitals; qlSplit then cuts such a token list into statements. qlSyntaxOK judges a line
// by tokenizing it, whereas qlNormalize scans the text itself, so that blanks and quotes survive.
// The spelling of this list matters: its leading capitals set the shortest abbreviation, and
// qlNormalize writes the entries out as they stand here.
const std::array<std::string_view, 69> qlKeywords = {
    "PRINT",  "CLS",       "PAPER",  "INK",    "FILL",   "CIRCLE", "LINE",   "POINT",  "AT",     "PAUSE",
    "BEEP",   "REMark",    "STOP",   "FOR",    "TO",     "STEP",   "END",    "NEXT",   "REPeat", "EXIT",
    "IF",     "THEN",      "ELSE",   "GO",     "LET",    "RUN",    "LIST",   "NEW",    "CLEAR",  "DIR",
    "LOAD",   "LRUN",      "MERGE",  "SAVE",   "CALL",   "EXEC",   "EXEC_W", "BOOT",   "MOD",    "DIV",
    "AND",    "OR",        "NOT",    "XOR",    "RND",    "INT",    "ABS",    "SQRT",   "SIN",    "COS",
    "TAN",    "PI",        "LEN",    "CHR$",   "DATE$",  "BORDER", "CSIZE",  "WINDOW", "MODE",   "SCALE",
    "DEFine", "PROCedure", "RETurn", "DELETE", "FORMAT", "OVER",   "UNDER",  "FLASH",  "STRIP",
};

namespace {

// These range tests do not depend on the locale and accept ASCII only. An accented Latin-1 letter
// is therefore no part of a word, and outside quotes and remarks the tokenizer refuses it.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isWordChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

constexpr std::array<std::string_view, 4> kTwoCharSymbols = {"<=", ">=", "<>", "=="};
// The characters of the two-character symbols are here too, so qlTokenize must try the pairs
// first, or <= would come out as < and =.
constexpr std::string_view kOneCharSymbols = "+-*/^(),;:=<>\\!#&";
constexpr std::string_view kNoLineEnd = "+-*/^=<>(&,";

// The length of a word starting at i: letters, digits, underscores, then one $ or %.
std::size_t wordEnd(std::string_view text, std::size_t i) {
    // j is a position in text, not a count, so callers take j - i as the word's length. The suffix
    // closes the word: in A$B the word is A$, and B starts another.
    std::size_t j = i;
    while (j < text.size() && isWordChar(text[j]))
        ++j;
    if (j < text.size() && (text[j] == '$' || text[j] == '%')) ++j;
    return j;
}

// Counts $ and _ as capitals, so a keyword written wholly in capitals has its full length as its
// shortest form. Without that, CHR would pass for CHR$. REMark gives 3, so REM, REMA and REMAR are
// accepted.
std::size_t leadingCapitals(std::string_view entry) {
    std::size_t p = 0;
    while (p < entry.size() && ((entry[p] >= 'A' && entry[p] <= 'Z') || entry[p] == '$' || entry[p] == '_'))
        ++p;
    return p;
}

} // namespace

bool QLTok::operator==(const QLTok& o) const {
    if (kind != o.kind) return false;
    if (kind == Kind::num) return number == o.number;
    return text == o.text;
}

std::string qlUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast is needed where char is signed: accented letters would be negative there and
        // miss the range. 0xF7 is the division sign and has no capital; 0xDF and 0xFF have none in
        // Latin-1 either and stay as they are.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 0x20);
    }
    return out;
}

std::string qlLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // The reverse of qlUpper: 0xD7 is the multiplication sign, and 0xDF is already a small
        // letter.
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) c = static_cast<char>(u + 0x20);
    }
    return out;
}

std::optional<std::string_view> qlKeyword(std::string_view word) {
    // Every word of every line is looked up, programs on each run again: the keywords' capital
    // forms and their shortest abbreviations are worked out once, filed by their first letter
    // (keyword order kept within a letter); the word is upper-cased without an allocation.
    struct Entry {
        std::string upper;
        std::size_t shortest;
        std::string_view keyword;
    };
    struct Table {
        std::array<std::vector<Entry>, 26> byLetter;
        std::size_t longest = 0; // no longer word is a keyword or abbreviates one
    };
    static const Table table = [] {
        Table t;
        for (std::string_view keyword : qlKeywords) {
            std::string upper = qlUpper(keyword);
            t.longest = std::max(t.longest, upper.size());
            // The first letter is the index, so each keyword in the list has to begin with a
            // capital from A to Z.
            t.byLetter[static_cast<std::size_t>(upper[0] - 'A')].push_back(
                Entry{std::move(upper), leadingCapitals(keyword), keyword});
        }
        return t;
    }();
    // Keywords are ASCII: the word's other bytes can match nothing, upper case or not.
    char buffer[16];
    // The buffer test matters once the list grows: the longest keyword, PROCEDURE, has 9 letters,
    // and one of more than 16 would never be found.
    if (word.empty() || word.size() > table.longest || word.size() > sizeof buffer) return std::nullopt;
    for (std::size_t i = 0; i < word.size(); ++i)
        buffer[i] = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 0x20) : word[i];
    const std::string_view u(buffer, word.size());
    // Keeps the index below within the 26 lists; a word starting with a digit or an underscore is
    // no keyword.
    if (u[0] < 'A' || u[0] > 'Z') return std::nullopt;
    const std::vector<Entry>& entries = table.byLetter[static_cast<std::size_t>(u[0] - 'A')];
    // Full spellings are tried over the whole list first, so a complete keyword is never taken for
    // the short form of another.
    for (const Entry& entry : entries)
        if (entry.upper == u) return entry.keyword;
    // A short form must reach the minimum and match from the start: REPE has 4 letters, at least 3
    // and fewer than 6, and begins REPEAT; RE is too short for REMark, REPeat and RETurn alike.
    for (const Entry& entry : entries)
        if (u.size() >= entry.shortest && u.size() < entry.upper.size() &&
            entry.upper.compare(0, u.size(), u) == 0)
            return entry.keyword;
    return std::nullopt;
}

QLTokens qlTokenize(std::string_view text) {
    QLTokens out;
    // Only a first guess at the token count, capped at 64; the vector grows past it when needed.
    out.reserve(std::min<std::size_t>(text.size() / 2 + 1, 64));
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (isDigit(c) || (c == '.' && i + 1 < text.size() && isDigit(text[i + 1]))) {
            std::size_t j = i;
            // Takes digits and points greedily and lets the conversion judge them: 1.2.3 is read
            // as far as 1.2, does not reach the end and is refused. A sign or an exponent is not
            // part of a number, so 1E3 gives the number 1 and the word E3.
            while (j < text.size() && (isDigit(text[j]) || text[j] == '.'))
                ++j;
            double value = 0;
            const auto [end, ec] = std::from_chars(text.data() + i, text.data() + j, value);
            if (ec != std::errc() || end != text.data() + j) qlFail("bad line");
            out.push_back(QLTok::num(value));
            i = j;
            continue;
        }
        if (c == '"' || c == '\'') {
            // A string ends at the quote character that opened it, so the other kind may stand
            // inside, as in "it's". There is no escape character.
            const std::size_t close = text.find(c, i + 1);
            if (close == std::string_view::npos) qlFail("bad line");
            out.push_back(QLTok::str(std::string(text.substr(i + 1, close - i - 1))));
            i = close + 1;
            continue;
        }
        if (isLetter(c)) {
            const std::size_t j = wordEnd(text, i);
            const std::string_view word = text.substr(i, j - i);
            if (const auto keyword = qlKeyword(word)) {
                out.push_back(QLTok::word(qlUpper(*keyword)));
                // The remark's text is left unread, so an apostrophe or an odd character in it
                // cannot make the line fail.
                if (*keyword == "REMark") return out;
            } else {
                out.push_back(QLTok::word(qlUpper(word)));
            }
            i = j;
            continue;
        }
        if (i + 1 < text.size()) {
            const std::string_view two = text.substr(i, 2);
            bool found = false;
            for (std::string_view s : kTwoCharSymbols)
                if (two == s) found = true;
            if (found) {
                out.push_back(QLTok::sym(std::string(two)));
                i += 2;
                continue;
            }
        }
        if (kOneCharSymbols.find(c) != std::string_view::npos) {
            out.push_back(QLTok::sym(std::string(1, c)));
            ++i;
            continue;
        }
        qlFail("bad line");
    }
    return out;
}

// Moves the tokens out rather than copying them, so the loop must not look back at a statement
// already taken. A=1:PRINT A gives two statements; empty ones, as between two colons, are dropped.
std::vector<QLTokens> qlSplit(QLTokens tokens) {
    std::vector<QLTokens> out;
    std::size_t start = 0; // where the statement being read begins
    const auto take = [&](std::size_t end) {
        if (end <= start) return;
        if (start == 0 && end == tokens.size())
            out.push_back(std::move(tokens)); // the whole line is one statement
        else
            out.emplace_back(std::make_move_iterator(tokens.begin() + static_cast<long>(start)),
                             std::make_move_iterator(tokens.begin() + static_cast<long>(end)));
    };
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const QLTok& t = tokens[i];
        // Only an IF that opens a statement stops the split. The colons behind it belong to its
        // branches, so IF A THEN B=1:C=2 stays in one piece, taken by the last call.
        if (i == start && t.isWord("IF")) break;
        if (t.isSym("(")) ++depth;
        if (t.isSym(")")) --depth;
        if (t.isSym(":") && depth == 0) {
            take(i);
            start = i + 1;
            depth = 0;
        }
    }
    take(tokens.size());
    return out;
}

bool qlSyntaxOK(std::string_view text) {
    QLTokens toks;
    try {
        toks = qlTokenize(text);
    } catch (const QLSignal&) {
        return false;
    }
    if (toks.empty() || toks.front().kind != QLTok::Kind::word) return false;
    long long depth = 0;
    for (const QLTok& t : toks) {
        if (t.isSym("(")) ++depth;
        // Checked at every closing bracket, not just by the total, so )( is refused although its
        // counts agree.
        if (t.isSym(")") && --depth < 0) return false;
    }
    if (depth > 0) return false;
    const QLTok& last = toks.back();
    if (last.kind == QLTok::Kind::sym && last.text.size() == 1 &&
        kNoLineEnd.find(last.text[0]) != std::string_view::npos)
        return false;
    return true;
}

std::string qlNormalize(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = text.find(c, i + 1);
            // An unclosed string is copied through to the end of the line, since this function
            // reports no errors.
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        // A word starts only where no word character stands before it, so letters directly after a
        // digit are copied singly and unchanged. Otherwise rep x:print "rep" becomes REPeat
        // x:PRINT "rep", with the name and the string untouched.
        if (isLetter(c) && (i == 0 || !isWordChar(text[i - 1]))) {
            const std::size_t j = wordEnd(text, i);
            const std::string_view word = text.substr(i, j - i);
            if (const auto keyword = qlKeyword(word)) {
                out.append(*keyword);
                if (*keyword == "REMark") {
                    out.append(text.substr(j));
                    return out;
                }
            } else {
                out.append(word);
            }
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string qlFormat(double x) {
    if (!std::isfinite(x)) return "0";
    char buf[64];
    // The limit keeps the conversion to long long in range. Negative zero passes here too and
    // prints as 0 without a sign.
    if (x == std::trunc(x) && std::fabs(x) < 1e9) {
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(x));
        return std::string(buf, r.ptr);
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 7);
    std::string s(buf, r.ptr);
    // Zeros may go only after a decimal point and without an exponent: 1234569.9 rounds to
    // 1234570, whose zero is part of the value, and 1.5e+10 would turn into 1.5e+1.
    if (s.find('.') != std::string::npos && s.find('e') == std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}
