#include "CommandLog.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Cp437.hpp"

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
    // O_NONBLOCK: a FIFO left at the path must not stall the shell.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::size_t done = 0;
    while (ok && done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

} // namespace CommandLog
