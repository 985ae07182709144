// SPDX-License-Identifier: GPL-2.0-or-later
// The recording reader on any bytes: it answers a buffer or an error, never more samples than
// the bytes could hold, every sample a finite value in [-1, 1].
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "WavFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto buffer = WavFile::parse(std::span<const std::uint8_t>(data, size), &error);
    if (!buffer) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (buffer->sampleRate <= 0) std::abort();
    if (buffer->samples.size() > size) std::abort();
    for (float s : buffer->samples)
        if (!std::isfinite(s) || s < -1.0f || s > 1.0f) std::abort();
    return 0;
}
