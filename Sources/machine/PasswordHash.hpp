#pragma once
// The exit password is never kept readable: PBKDF2-HMAC-SHA256 with a random salt, in the
// self-describing form "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
#include <string>
#include <string_view>

namespace PasswordHash {

inline constexpr int kIterations = 150000;

// A new stored form for a typed password (fresh 16-byte salt).
std::string hash(std::string_view plain);
// Whether `stored` is a well-formed stored form (strict: scheme, iteration range, lengths).
bool isHashed(std::string_view stored);
// Compares a typed password with a stored form in constant time; a plain value left by an
// older file is compared plainly (also in constant time).
bool verify(std::string_view typed, std::string_view stored);
// The stored form for whatever was read or set: a stored form stays as it is, anything else is
// hashed. Empty stays empty (no password).
std::string normalize(std::string_view value);

} // namespace PasswordHash
