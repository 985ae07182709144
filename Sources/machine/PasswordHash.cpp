// SPDX-License-Identifier: GPL-2.0-or-later
#include "PasswordHash.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "Cp437.hpp"

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kMinIterations = 100000;
// A stored form names its own cost. Checking runs on the machine's worker, which a stop must
// not find busy for seconds: a form asking for more is not one of ours.
constexpr int kMaxIterations = 1000000;

// Every started group of 3 bytes becomes 4 characters: 16 bytes give 24, 32 give 44.
// EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
std::string base64(const unsigned char* data, int len) {
    std::string out(static_cast<std::size_t>(4 * ((len + 2) / 3)), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, len);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Gives exactly `expected` bytes or nothing. EVP_DecodeBlock counts padding as zero bytes, so the
// '=' signs are taken off: 24 characters decode to 18, and "==" leaves the 16 of a salt.
std::optional<std::vector<unsigned char>> unbase64(std::string_view s, int expected) {
    if (s.empty() || s.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(s.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()),
                                  static_cast<int>(s.size()));
    if (n < 0) return std::nullopt;
    int pad = 0;
    if (s.back() == '=') ++pad;
    if (s.size() >= 2 && s[s.size() - 2] == '=') ++pad;
    if (n - pad != expected) return std::nullopt;
    out.resize(static_cast<std::size_t>(expected));
    return out;
}

struct Parsed {
    int iterations;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

// Splits "scheme$iterations$salt$hash": next() cuts off three parts and what remains in `stored`
// is the hash. A missing or extra part fails the whole form, and verify() then takes the text for
// a plain value.
std::optional<Parsed> parse(std::string_view stored) {
    auto next = [&stored]() -> std::optional<std::string_view> {
        if (stored.empty()) return std::nullopt;
        const auto pos = stored.find('$');
        std::string_view part = stored.substr(0, pos);
        stored = pos == std::string_view::npos ? std::string_view() : stored.substr(pos + 1);
        return part;
    };
    auto scheme = next();
    auto iter = next();
    auto salt = next();
    if (!scheme || *scheme != kScheme || !iter || !salt || stored.empty() ||
        stored.find('$') != std::string_view::npos)
        return std::nullopt;
    // Eight digits stay below 100 million, so the sum can't overflow an int before the range
    // check.
    if (iter->empty() || iter->size() > 8) return std::nullopt;
    int iterations = 0;
    for (char c : *iter) {
        if (c < '0' || c > '9') return std::nullopt;
        iterations = iterations * 10 + (c - '0');
    }
    if (iterations < kMinIterations || iterations > kMaxIterations) return std::nullopt;
    auto s = unbase64(*salt, kSaltBytes);
    auto h = unbase64(stored, kHashBytes);
    if (!s || !h) return std::nullopt;
    return Parsed{iterations, std::move(*s), std::move(*h)};
}

// `out` must have room for kHashBytes.
bool derive(std::string_view plain, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out) {
#ifdef PELMORA_FUZZING_CHEAP_KDF
    // Hashes made in this build still name kIterations in their text, so they verify here but not
    // in a build without the macro.
    iterations = 1;
#endif
    return PKCS5_PBKDF2_HMAC(plain.data(), static_cast<int>(plain.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes, out) == 1;
}

} // namespace

namespace PasswordHash {

// The salt is fresh each time, so one password gives different texts; compare through verify(),
// not by equality. `plain` is hashed byte for byte, so it must already be in typedForm().
std::string hash(std::string_view plain) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), kSaltBytes) != 1) std::abort(); // no randomness: never store a weak hash
    unsigned char out[kHashBytes];
    if (!derive(plain, salt, kIterations, out)) std::abort();
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + base64(salt.data(), kSaltBytes) +
           "$" + base64(out, kHashBytes);
}

bool isHashed(std::string_view stored) {
    return parse(stored).has_value();
}

bool verify(std::string_view typed, std::string_view stored) {
    if (auto p = parse(stored)) {
        unsigned char out[kHashBytes];
        if (!derive(typed, p->salt, p->iterations, out)) return false;
        // Takes the same time wherever the first difference lies, unlike memcmp.
        return CRYPTO_memcmp(out, p->hash.data(), kHashBytes) == 0;
    }
    // A plain value from an older file.
    std::string plain = typedForm(stored);
    // The sizes are compared first because CRYPTO_memcmp reads typed.size() bytes from both sides.
    const bool same =
        typed.size() == plain.size() && CRYPTO_memcmp(typed.data(), plain.data(), typed.size()) == 0;
    OPENSSL_cleanse(plain.data(), plain.size());
    return same;
}

// normalize() hashes this form and verify() converts a plain stored value to it, but `typed` is
// compared unconverted. Changing the conversion would break stored hashes of the passwords it
// affects.
std::string typedForm(std::string_view hostText) {
    return Cp437::fromScalars(hostText);
}

// Can be run again on its own result: a valid hashed form comes back unchanged, and empty stays
// empty. A form parse() refuses, such as one naming 50000 iterations, is hashed as if it were a
// password.
std::string normalize(std::string_view value) {
    if (value.empty()) return {};
    if (isHashed(value)) return std::string(value);
    std::string typed = typedForm(value);
    std::string stored = hash(typed);
    OPENSSL_cleanse(typed.data(), typed.size());
    return stored;
}

} // namespace PasswordHash
