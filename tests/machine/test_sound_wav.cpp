// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "WavFile.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as RIFF files store numbers: 0x1234 becomes 34 12. Higher bits of v are dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// The low half goes first, so 44100 (0xAC44) becomes 44 AC 00 00.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Writes exactly four characters and no terminator, so t must hold at least four; that is why "fmt
// " carries a trailing space.
void tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(t[i]));
}

// Builds a WAV file in memory. The defaults describe 16-bit mono PCM at 44100 Hz without samples,
// and a test overrides just the fields it is about. Designated initialisers must follow the order
// of declaration, so reordering the fields breaks the tests below.
struct Wav {
    unsigned encoding = 1, channels = 1, rate = 44100, bits = 16;
    int blockAlign = -1; // -1: the consistent value
    Bytes payload{};
    long dataSizeDelta = 0; // a data size that does not match the payload
    Bytes before{};         // chunks between the format and the data
    bool dataFirst = false;

    Bytes bytes() const {
        // The format fields are collected on their own first, because the chunk header in front of
        // them needs their size.
        Bytes fmt;
        put16(fmt, encoding == 0xFFFE ? 0xFFFE : encoding);
        put16(fmt, channels);
        put32(fmt, rate);
        // Bytes per frame: 16-bit stereo gives 2 * 16 / 8 = 4. The integer division gives 1 for
        // 12-bit mono and 0 for 4-bit mono.
        const unsigned align = blockAlign >= 0 ? unsigned(blockAlign) : channels * bits / 8;
        put32(fmt, rate * align);
        put16(fmt, align);
        put16(fmt, bits);
        // The extensible form adds a size field of 22 and then that many bytes: 2 for the valid
        // bits, 4 for the channel mask and 16 for the sub-format. The chunk grows from 16 to 40
        // bytes.
        if (encoding == 0xFFFE) {
            put16(fmt, 22);
            put16(fmt, bits);
            put32(fmt, 0);
            put16(fmt, 1); // sub-format: integer PCM
            for (int i = 0; i < 14; ++i)
                fmt.push_back(0);
        }
        Bytes data;
        tag(data, "data");
        // The sum is signed before it is narrowed, so 10 payload bytes with a delta of -11 give
        // -1, stored as 0xFFFFFFFF.
        put32(data, static_cast<std::uint32_t>(long(payload.size()) + dataSizeDelta));
        data.insert(data.end(), payload.begin(), payload.end());
        Bytes fmtChunk;
        tag(fmtChunk, "fmt ");
        put32(fmtChunk, static_cast<std::uint32_t>(fmt.size()));
        fmtChunk.insert(fmtChunk.end(), fmt.begin(), fmt.end());

        Bytes out;
        tag(out, "RIFF");
        put32(out, 0); // many writers get this wrong; nothing relies on it
        tag(out, "WAVE");
        // Only the order of the two chunks changes; the extra bytes in "before" sit between them
        // either way.
        const Bytes& first = dataFirst ? data : fmtChunk;
        const Bytes& second = dataFirst ? fmtChunk : data;
        out.insert(out.end(), first.begin(), first.end());
        out.insert(out.end(), before.begin(), before.end());
        out.insert(out.end(), second.begin(), second.end());
        return out;
    }
};

TEST(WavFile, DecodesEachSampleFormatToOneChannel) {
    // The padded case declares 3 bytes but occupies 4, as RIFF chunks start on even offsets. A
    // parser that skipped only 3 would look for the next tag one byte too early.
    const struct {
        const char* what;
        Wav wav;
        std::vector<float> want;
    } cases[] = {
        {"8-bit unsigned", {.bits = 8, .payload = {128, 255, 0, 64}}, {0.0f, 127 / 128.0f, -1.0f, -0.5f}},
        {"16-bit", {.payload = {0x00, 0x40, 0x00, 0x80, 0xFF, 0x7F}}, {0.5f, -1.0f, 32767 / 32768.0f}},
        {"16-bit stereo mixed down",
         {.channels = 2, .payload = {0x00, 0x40, 0x00, 0xC0, 0x00, 0x40, 0x00, 0x40}},
         {0.0f, 0.5f}},
        {"8-bit stereo", {.channels = 2, .bits = 8, .payload = {255, 1, 192, 192}}, {0.0f, 0.5f}},
        {"24-bit", {.bits = 24, .payload = {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}}, {0.5f, -0.5f}},
        {"32-bit float",
         {.encoding = 3, .bits = 32, .payload = {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x40}},
         {0.5f, 1.0f}},
        {"extensible 16-bit", {.encoding = 0xFFFE, .payload = {0x00, 0x20}}, {0.25f}},
        {"partial last frame dropped", {.payload = {0x00, 0x40, 0x11}}, {0.5f}},
        {"odd chunk padded",
         {.payload = {0x00, 0x40}, .before = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0}},
         {0.5f}},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto buffer = WavFile::parse(c.wav.bytes(), &error);
        // Has to end the test on failure, since the buffer is dereferenced below; the size check
        // guards the indexing in the same way.
        ASSERT_TRUE(buffer) << c.what << ": " << error;
        EXPECT_EQ(buffer->sampleRate, 44100) << c.what;
        ASSERT_EQ(buffer->samples.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_FLOAT_EQ(buffer->samples[i], c.want[i]) << c.what << " " << i;
    }
}

TEST(WavFile, MalformedAndTruncatedFilesAreErrors) {
    // 244 bytes: 12 of RIFF header, 24 of format chunk, 8 of data header and 200 of samples.
    // Cutting at 30 thus falls inside the format fields, and keeping 12 leaves no chunk at all.
    const Bytes good = Wav{.payload = Bytes(200, 0)}.bytes();
    // Some inputs are wrong in two ways and fix which error wins: the 4-bit compressed file also
    // has a block size of 0, yet is reported as an unsupported format. The size near 4 GiB must
    // not wrap around when the end of the chunk is worked out.
    const struct {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF/WAVE file"},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 30), "truncated chunk"},
        {"cut inside the data", Bytes(good.begin(), good.end() - 50), "truncated chunk"},
        {"data size beyond the file", Wav{.payload = Bytes(10, 0), .dataSizeDelta = 1000}.bytes(),
         "truncated chunk"},
        {"data size near 4 GiB", Wav{.payload = Bytes(10, 0), .dataSizeDelta = -11}.bytes(),
         "truncated chunk"},
        {"data before format", Wav{.payload = Bytes(4, 0), .dataFirst = true}.bytes(), "data before format"},
        {"12-bit", Wav{.bits = 12, .payload = Bytes(4, 0)}.bytes(), "unsupported sample format"},
        {"compressed", Wav{.encoding = 2, .bits = 4, .payload = Bytes(4, 0)}.bytes(),
         "unsupported sample format"},
        {"no channels", Wav{.channels = 0, .payload = Bytes(4, 0)}.bytes(), "inconsistent format chunk"},
        {"wrong block size", Wav{.blockAlign = 3, .payload = Bytes(6, 0)}.bytes(),
         "inconsistent format chunk"},
        {"no samples", Wav{.payload = {}}.bytes(), "no samples"},
        {"only a header", Bytes(good.begin(), good.begin() + 12), "no format chunk"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(WavFile::parse(c.bytes, &error)) << c.what;
        // The wording is compared exactly, so changing a message in the parser means changing this
        // table.
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(WavFile, ReadsFromDiskAndReportsAMissingFile) {
    const auto path =
        std::filesystem::temp_directory_path() / ("pelmora-wav-" + std::to_string(::getpid()) + ".wav");
    const Bytes bytes = Wav{.rate = 48000, .payload = {0x00, 0x40, 0x00, 0xC0}}.bytes();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto buffer = WavFile::read(path);
    // Removed before the first assertion, so a failed read leaves no file behind; the path then
    // serves as the missing file below.
    std::filesystem::remove(path);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->sampleRate, 48000);
    EXPECT_DOUBLE_EQ(buffer->seconds(), 2.0 / 48000);
    std::string error;
    EXPECT_FALSE(WavFile::read(path, &error));
    EXPECT_EQ(error, "cannot open file");

    // A folder in its place is an error like any other, not an exception.
    std::filesystem::create_directory(path);
    EXPECT_NO_THROW(EXPECT_FALSE(WavFile::read(path, &error)));
    EXPECT_EQ(error, "not a regular file");
    std::filesystem::remove(path);
}

} // namespace
