// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An entry for a fuzz target over typed lines: every line of the input (split at line feeds)
// goes through the line entry of a fresh interpreter on a headless QL whose clock moves with
// the work done, so loops without end stop once the input's virtual second is spent. A crash or
// a hang here is a fault; every SuperBASIC error is an ordinary result.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Returns the number of lines entered. `seed` drives RND.
std::size_t qlBasicFuzzLines(std::string_view input, std::uint64_t seed = 1);

// The libFuzzer signature, for a target that links the machine library.
extern "C" int qlBasicFuzzOne(const std::uint8_t* data, std::size_t size);
