// SPDX-License-Identifier: GPL-2.0-or-later
#include "CommandLog.hpp"

#include <filesystem>
#include <unistd.h>

#include "Cp437.hpp"
#include "SafeFile.hpp"

namespace CommandLog {

namespace {

// Typed lines are code page 437: each byte is written as the character it shows.
void appendScalars(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        Cp437::appendUtf8(out, b < 128 ? static_cast<char32_t>(b) : Cp437::toUnicode(b));
    }
}

} // namespace

std::string formatLine(std::time_t when, std::string_view verb, std::string_view params) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm) == 0) stamp[0] = '\0';
    std::string line = stamp;
    line += '\t';
    appendScalars(line, verb);
    line += '\t';
    appendScalars(line, params);
    line += '\n';
    return line;
}

bool append(const std::string& path, std::string_view line) {
    // Never through a link, into a FIFO, into a file that is not ours alone, or into a folder
    // somebody else may write into.
    if (!SafeFile::isPrivateFolder(std::filesystem::path(path).parent_path())) return false;
    const int fd = SafeFile::openForAppend(path, true);
    if (fd < 0) return false;
    const bool ok = SafeFile::writeAll(fd, line);
    ::close(fd);
    return ok;
}

} // namespace CommandLog
