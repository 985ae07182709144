// SPDX-License-Identifier: GPL-2.0-or-later
// SuperBASIC lines typed into a fresh interpreter on a headless QL: no crash, no hang (the QL's
// clock moves with the work, so a loop without end stops after a few virtual seconds).
#include <cstddef>
#include <cstdint>

#include "ql/basic/QLBasicFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return qlBasicFuzzOne(data, size);
}
