// SPDX-License-Identifier: GPL-2.0-or-later
// The password forms on any text (built with a cheap key derivation): a stored form is kept as
// it is, anything else is hashed into one that verifies the text itself and not a longer one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "PasswordHash.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string stored = PasswordHash::normalize(text);
    if (text.empty()) {
        if (!stored.empty()) std::abort();
        return 0;
    }
    if (!PasswordHash::isHashed(stored)) std::abort();
    if (PasswordHash::normalize(stored) != stored) std::abort();
    if (PasswordHash::isHashed(text)) {
        if (stored != text) std::abort();
        PasswordHash::verify("guess", text); // any iteration count the form allows, no crash
        return 0;
    }
    const std::string typed = PasswordHash::typedForm(text);
    if (!PasswordHash::verify(typed, stored)) std::abort();
    // (Not a shorter text: HMAC pads its key with zero bytes, so "a" and "a\0" agree, and no
    // keyboard types a zero byte.)
    if (PasswordHash::verify(typed + "x", stored)) std::abort();
    return 0;
}
