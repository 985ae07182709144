// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An entry for a fuzz target over Abacus formulas: the bytes become a small sheet and the
// formula of A1, evaluated both by the direct reading and by the memoised evaluator.
#include <cstddef>
#include <cstdint>

// Whether both readings agree bit for bit on every cell the direct one finishes within its
// budget. Never hangs, never throws.
bool abFuzzFormula(const std::uint8_t* data, std::size_t size);

// The libFuzzer signature, for a target that links the machine library: aborts when the two
// readings disagree.
extern "C" int abacusFuzzOne(const std::uint8_t* data, std::size_t size);
