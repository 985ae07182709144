// SPDX-License-Identifier: GPL-2.0-or-later
// A small spreadsheet read from the bytes, evaluated by the plain and the memoised evaluator:
// they agree bit for bit, within the work budget.
#include <cstddef>
#include <cstdint>

#include "ql/psion/AbacusFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abacusFuzzOne(data, size);
}
