// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading the recordings: RIFF/WAVE files with integer PCM (8, 16, 24 or 32 bits) or 32-bit
// float samples, any channel count, mixed down to one channel of floats.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One channel of samples in -1...1 at its own rate.
struct SampleBuffer {
    std::vector<float> samples;
    double sampleRate = 0;

    double seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

namespace WavFile {

// The decoded file, or none with the reason in `error` (malformed, truncated, unsupported).
std::optional<SampleBuffer> parse(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
std::optional<SampleBuffer> read(const std::filesystem::path& path, std::string* error = nullptr);

} // namespace WavFile
