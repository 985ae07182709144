// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The typing-error model: the keys that lie next to each letter on the user's keyboard, so a
// slip of the ghost's finger hits a key a person could have hit. Keys are code page 437 bytes.
#include <optional>
#include <string_view>

class RandomSource;

namespace KeyboardNeighbors {

enum class Layout { qwerty = 0, qwertz = 1 };

// Set once at launch, before the machine's worker exists; QWERTY until then.
Layout detectedLayout();
void setDetectedLayout(Layout layout);

// The neighbouring keys of a lower-case key, in table order; empty when it has none.
std::string_view neighbors(char key, Layout layout);

// A random neighbour of `c`, upper case when `c` is; none for keys without neighbours
// (digits, blanks, punctuation, "@").
std::optional<char> neighbor(char c, Layout layout, RandomSource& random);

} // namespace KeyboardNeighbors
