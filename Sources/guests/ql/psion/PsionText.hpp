// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Latin-1 text helpers of the Psion programs: a typed byte of 128 or more is the Latin-1
// character of that code.
#include <optional>
#include <string>
#include <string_view>

namespace psion {
bool isSpace(unsigned char c); // every kind of white space
bool isAsciiDigit(unsigned char c);
// ASCII digits and the Latin-1 superscripts and fractions.
bool isNumeric(unsigned char c);
bool isLetter(unsigned char c);
unsigned char upper(unsigned char c);
unsigned char lower(unsigned char c);
std::string lower(std::string_view text);
std::string trimBlanks(std::string_view text);     // blanks and tabs only
std::string trimWhitespace(std::string_view text); // every kind of white space
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
// The whole text read as a floating-point number (sign, digits, point, exponent; also inf,
// nan and hexadecimal forms); nothing when it is empty or anything is left over.
std::optional<double> readNumber(std::string_view text);
// The whole text as a decimal integer with an optional sign.
std::optional<long long> readInteger(std::string_view text);
} // namespace psion
