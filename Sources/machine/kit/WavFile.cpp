// SPDX-License-Identifier: GPL-2.0-or-later
#include "WavFile.hpp"

#include <cmath>
#include <cstring>

#include "SafeFile.hpp"

namespace {

// The longest recording is a few seconds; a file far beyond that is not one of ours.
constexpr std::size_t kMaxFileBytes = 64 << 20;

// Turns the bytes of a RIFF/WAVE file into one channel of floats. read loads the whole file and
// hands it to parse, which walks the chunks in order, remembers the latest format chunk, and at
// the first data chunk decodes each frame and averages its channels. Integers are put together
// byte by byte, lowest first, so they need no alignment and do not depend on the host's byte
// order. A refusal goes through fail, which stores the reason only if the caller gave a place for
// it.
std::uint32_t u32(const std::uint8_t* p) {
    // The top byte is widened to unsigned first, since shifting it as an int could reach the sign
    // bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::optional<SampleBuffer> fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// What decoding needs from a format chunk. blockAlign is the size in bytes of one frame, that is
// one sample of every channel; bits belongs to a single sample.
struct Format {
    std::uint16_t encoding = 0; // 1 integer PCM, 3 float
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

// Relies on parse having let through only 32-bit floats and integers of 8, 16, 24 or 32 bits, so
// the default case below means 32.
float decode(const std::uint8_t* p, const Format& f) {
    if (f.encoding == kFloat) {
        float v;
        std::memcpy(&v, p, 4);
        // Infinities and NaN become silence; finite values outside the range are clipped.
        return std::isfinite(v) ? std::fmax(-1.0f, std::fmin(1.0f, v)) : 0.0f;
    }
    switch (f.bits) {
    case 8:
        // Samples of 8 bits are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
        // about 0.992.
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<std::int16_t>(u16(p)) / 32768.0f;
    case 24: {
        std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        // Carries the sign over from bit 23: 0xFFFFFF becomes -1, and 0x800000 becomes -8388608,
        // which decodes to -1.0.
        if (v & 0x800000) v -= 0x1000000;
        return static_cast<float>(v / 8388608.0);
    }
    default:
        return static_cast<float>(static_cast<std::int32_t>(u32(p)) / 2147483648.0);
    }
}

} // namespace

namespace WavFile {

std::optional<SampleBuffer> parse(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail(error, "not a RIFF/WAVE file");
    std::optional<Format> format;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t* chunk = bytes.data() + pos;
        const std::uint64_t size = u32(chunk + 4);
        const std::size_t body = pos + 8;
        // The loop condition guarantees body <= bytes.size(), so this subtraction cannot wrap.
        if (size > bytes.size() - body) return fail(error, "truncated chunk");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return fail(error, "short format chunk");
            const std::uint8_t* p = bytes.data() + body;
            Format f{u16(p), u16(p + 2), u32(p + 4), u16(p + 12), u16(p + 14)};
            if (f.encoding == kExtensible) {
                if (size < 26) return fail(error, "short extensible format chunk");
                f.encoding = u16(p + 24); // the sub-format GUID starts with the plain format code
            }
            const bool pcm =
                f.encoding == kPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
            const bool flt = f.encoding == kFloat && f.bits == 32;
            if (!pcm && !flt) return fail(error, "unsupported sample format");
            // Samples have to be packed without gaps: 16-bit stereo needs a blockAlign of 4. With
            // channels not 0, blockAlign is not 0 either, which the division in the data branch
            // needs.
            if (f.channels == 0 || f.rate == 0 || f.blockAlign != f.channels * (f.bits / 8))
                return fail(error, "inconsistent format chunk");
            format = f;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format) return fail(error, "data before format");
            const Format& f = *format;
            const std::size_t frames = size / f.blockAlign; // a partial last frame is dropped
            if (frames == 0) return fail(error, "no samples");
            SampleBuffer out;
            out.sampleRate = f.rate;
            out.samples.resize(frames);
            const std::size_t step = f.bits / 8;
            const std::uint8_t* p = bytes.data() + body;
            for (std::size_t i = 0; i < frames; ++i, p += f.blockAlign) {
                float sum = 0;
                for (std::size_t c = 0; c < f.channels; ++c)
                    sum += decode(p + c * step, f);
                // Dividing by the channel count keeps the mix in the range of a single channel.
                out.samples[i] = sum / f.channels;
            }
            return out;
        }
        // Chunks are padded to even length: one of 5 bytes at 12 is followed by the next at 12 + 8
        // + 5 + 1 = 26. If the pad byte is missing at the end, pos passes the end and the loop
        // stops.
        pos = body + size + (size & 1);
    }
    return fail(error, format ? "no data chunk" : "no format chunk");
}

std::optional<SampleBuffer> read(const std::filesystem::path& path, std::string* error) {
    std::string why;
    const std::optional<std::string> file = SafeFile::readRegular(path, kMaxFileBytes, &why);
    if (!file) return fail(error, why.empty() ? "cannot open file" : why.c_str());
    const std::vector<std::uint8_t> bytes(file->begin(), file->end());
    return parse(bytes, error);
}

} // namespace WavFile
