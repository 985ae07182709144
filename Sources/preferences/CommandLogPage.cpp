// SPDX-License-Identifier: GPL-2.0-or-later
#include "CommandLogPage.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Text.hpp"

namespace CommandLogPage {

namespace {

// Reads the newest part of the command log for display, deletes the log and shortens paths. read
// opens the file, readTail fetches at most the requested number of bytes from its end, and
// decodeLossy makes them valid text. A file that fails to open or read ends in the same
// placeholder as an empty one.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// On false, `out` and `shortened` may already be changed, so the caller resets both.
bool readTail(int fd, std::size_t limit, std::string& out, bool& shortened) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    std::size_t from = 0;
    if (size > limit) {
        from = size - limit;
        shortened = true;
    }
    out.resize(size - from);
    std::size_t done = 0;
    while (done < out.size()) {
        // Offsets come from the size taken above, so lines appended meanwhile are left for the
        // next reading.
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(from + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break; // the file shrank meanwhile
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

} // namespace

std::string decodeLossy(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Text::utf8SequenceLength(bytes, i);
        if (n == 0) {
            out += kReplacement;
            // Moves on by one byte only, so valid text right after a bad byte is kept.
            ++i;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}

Reading read(const std::string& path, std::size_t shownBytes) {
    Reading reading;
    std::string bytes;
    // O_NONBLOCK lets the open of a FIFO return at once; readTail then rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        if (!readTail(fd, shownBytes, bytes, reading.shortened)) {
            bytes.clear();
            reading.shortened = false;
        }
        ::close(fd);
    }
    if (reading.shortened) {
        // Start at a whole line; a cut line would begin with a broken character and a half date.
        const std::size_t nl = bytes.find('\n');
        // A tail without a newline is part of one long line and is kept whole.
        bytes.erase(0, nl == std::string::npos ? 0 : nl + 1);
    }
    if (bytes.empty() && !reading.shortened) {
        reading.text = kEmptyText;
        return reading;
    }
    reading.text = (reading.shortened ? std::string(kOlderLinesNote) : std::string()) + decodeLossy(bytes);
    return reading;
}

void clear(const std::string& path) {
    ::unlink(path.c_str()); // a missing file or a folder stays as it is, silently
}

std::string abbreviateHome(const std::string& path, const std::string& home) {
    std::string h = home;
    while (h.size() > 1 && h.back() == '/')
        h.pop_back();
    // A home of "/" would otherwise shorten unrelated paths.
    if (h.empty() || h == "/") return path;
    if (path == h) return "~";
    // The slash check keeps "/home/anna" from matching the home "/home/ann".
    if (path.size() > h.size() && path.compare(0, h.size(), h) == 0 && path[h.size()] == '/')
        return "~" + path.substr(h.size());
    return path;
}

} // namespace CommandLogPage
