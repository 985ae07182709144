// SPDX-License-Identifier: GPL-2.0-or-later
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "DebugLog.hpp"
#include "ResourceBundle.hpp"
#include "W95Art.hpp"

// Finds a named picture in the resource bundle and inflates it into a palette of 256 colours
// followed by the pixels. load reads the file and hands its bytes to decode; a failure in either
// gives no picture at all, not a partial one.
std::optional<W95Picture> W95Picture::decode(std::span<const std::uint8_t> deflated) {
    // One byte more than a picture holds: anything that fills it is not a picture.
    std::vector<std::uint8_t> out(kBytes + 1);
    z_stream z{};
    // Negative window bits select a raw deflate stream, without the zlib header and checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = Z_OK;
    // Truncated input makes inflate return an error code once it can make no progress, so this
    // loop cannot spin.
    while (rc == Z_OK && z.avail_out > 0)
        rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    // Both tests are needed: a stream can end properly and still be too short for a picture.
    if (rc != Z_STREAM_END || produced != kBytes) return std::nullopt;

    W95Picture picture;
    picture.palette.resize(256);
    for (std::size_t i = 0; i < 256; ++i)
        picture.palette[i] = {out[3 * i], out[3 * i + 1], out[3 * i + 2]};
    picture.pixels.assign(out.begin() + kPaletteBytes, out.begin() + static_cast<std::ptrdiff_t>(kBytes));
    return picture;
}

std::optional<W95Picture> W95Picture::load(std::string_view name) {
    const std::string file = "win95_" + std::string(name);
    const auto path = ResourceBundle::resource(file, "bin");
    if (!path) {
        debugLog("W95Picture: " + file + ".bin not in the bundle");
        return std::nullopt;
    }
    std::ifstream in(*path, std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) return std::nullopt;
    auto picture = decode(data);
    if (!picture) debugLog("W95Picture: " + file + ".bin is not a picture");
    return picture;
}
