// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The exit password is never kept readable: PBKDF2-HMAC-SHA256 with a random salt, in the
// self-describing form "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
//
// What is hashed is the password as it is typed: one byte per character U+0000..U+00FF (the
// password prompt turns each code page 437 key into that byte). Text from the host (the settings file, the
// settings window) is UTF-8 and is brought into that form first, so "päss" in the file is
// what the user types.
#include <string>
#include <string_view>

namespace PasswordHash {

inline constexpr int kIterations = 150000;

// A new stored form for a typed password, given as typed bytes (fresh 16-byte salt).
std::string hash(std::string_view plain);
// Whether `stored` is a well-formed stored form (strict: scheme, iteration range, lengths).
bool isHashed(std::string_view stored);
// Compares typed bytes with a stored form in constant time; a plain value (host text left by
// an older file) is compared with its typed form (also in constant time).
bool verify(std::string_view typed, std::string_view stored);
// Host text (UTF-8) as the keyboard would type it; a character above U+00FF becomes '?'.
std::string typedForm(std::string_view hostText);
// The stored form for host text that was read or set: a stored form stays as it is, anything
// else is hashed in its typed form. Empty stays empty (no password).
std::string normalize(std::string_view value);

} // namespace PasswordHash
