#include "CommandLog.hpp"

#include <filesystem>
#include <unistd.h>

#include "Cp437.hpp"
#include "SafeFile.hpp"

namespace CommandLog {

namespace {

void appendScalars(std::string& out, std::string_view bytes) {
    for (char c : bytes)
        Cp437::appendUtf8(out, static_cast<unsigned char>(c));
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
