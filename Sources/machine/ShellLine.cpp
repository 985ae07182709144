// SPDX-License-Identifier: GPL-2.0-or-later
#include "ShellLine.hpp"

#include "Cp437.hpp"

namespace ShellLine {

namespace {

// Turns a line of code page 437 bytes into an upper-case verb and its parameters. parse first
// loosens glued forms such as CD.. from their verb, then splits the line and converts just the
// first piece, so parameters keep their typed case. It expects trim to have run: a leading blank
// would hide CD.. from the rewrite, and split breaks at blanks only, not at tabs. The limit below
// counts the final piece, which takes the rest of the line.
constexpr std::size_t kMaxPieces = 11;

bool isHorizontalSpace(char c) {
    const auto b = static_cast<unsigned char>(c);
    // 0xFF is the no-break space of code page 437.
    return b == ' ' || b == '\t' || b == 0xFF;
}

// The prefix must be passed in upper case, since only the line's side is converted.
bool startsWithUpper(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    return upper(line.substr(0, prefix.size())) == prefix;
}

} // namespace

std::string trim(std::string_view line) {
    std::size_t b = 0, e = line.size();
    while (b < e && isHorizontalSpace(line[b]))
        ++b;
    while (e > b && isHorizontalSpace(line[e - 1]))
        --e;
    return std::string(line.substr(b, e - b));
}

std::string rewriteDirectoryForms(std::string_view line) {
    // "cd..\games" becomes "CD ..\games": the typed verb is replaced, the rest stays as typed.
    if (startsWithUpper(line, "CD..") || startsWithUpper(line, "CD\\"))
        return "CD " + std::string(line.substr(2));
    if (startsWithUpper(line, "CHDIR..") || startsWithUpper(line, "CHDIR\\"))
        return "CHDIR " + std::string(line.substr(5));
    return std::string(line);
}

std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ' ') continue;
        // A blank right after another finds i equal to start, so no empty piece is stored.
        if (i > start) pieces.emplace_back(line.substr(start, i - start));
        start = i + 1;
        if (pieces.size() == kMaxPieces - 1) break;
    }
    if (start < line.size()) pieces.emplace_back(line.substr(start));
    return pieces;
}

std::string upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z') {
            out += static_cast<char>(b - 32);
            continue;
        }
        if (b < 128) {
            out += c;
            continue;
        }
        // The accented small letters of the code page, by the Latin-1 case rule.
        const char32_t cp = Cp437::toUnicode(b);
        if (cp == 0xDF) {
            out += "SS";
        } else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
            // é is byte 0x82, U+00E9; its capital U+00C9 is byte 0x90. à has no capital in the
            // code page and stays.
            const auto capital = Cp437::fromUnicode(cp - 0x20);
            out += capital ? static_cast<char>(*capital) : c;
        } else {
            out += c;
        }
    }
    return out;
}

Command parse(std::string_view trimmedLine) {
    auto pieces = split(rewriteDirectoryForms(trimmedLine));
    Command cmd;
    // A line of nothing but blanks gives a command with an empty verb.
    if (pieces.empty()) return cmd;
    cmd.verb = upper(pieces.front());
    cmd.params.assign(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
    return cmd;
}

std::string join(const std::vector<std::string>& params) {
    std::string out;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i) out += ' ';
        out += params[i];
    }
    return out;
}

} // namespace ShellLine
