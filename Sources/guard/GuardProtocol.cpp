// SPDX-License-Identifier: GPL-2.0-or-later
#include "GuardProtocol.hpp"

#include <charconv>
#include <system_error>

#include "SafeFile.hpp"

namespace GuardProtocol {

namespace {
// Builds the application's orders, reads its stream piece by piece and passes a note to the next
// launch through a file. Reader::feed gathers bytes until the closing line of the orders, has
// parseOrders check them and then watches for the clean-end line. endOfStream turns the stage
// reached so far into the last event. writeMarker and takeMarker do not depend on the reader; they
// share a file name and a size limit.
constexpr std::string_view kOrdersEnd = "end\n";

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}
} // namespace

std::string encode(const Orders& orders) {
    const std::string folder = orders.markerFolder.string();
    // A newline would split the folder's line and the reader refuses a NUL, so such a folder gives
    // an empty string, which callers must take as a failure.
    if (folder.find('\n') != std::string::npos || folder.find('\0') != std::string::npos) return {};
    std::string out(kGreeting);
    out += "\npid " + std::to_string(orders.appPid);
    out += orders.lock ? "\nlock 1" : "\nlock 0";
    out += "\nmarker " + folder + "\n";
    // For PID 42, lock on and folder /a the lines are: pelmora-guard 1, pid 42, lock 1, marker /a,
    // end.
    out += kOrdersEnd;
    return out;
}

bool Reader::parseOrders(const std::string& text) {
    // One line each, in this order, nothing else.
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    // Relies on the text ending in a newline, as feed cuts it: the last find then succeeds and
    // leaves `rest` empty.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    if (lines.size() != 5 || lines[0] != kGreeting || lines[4] != "end") {
        problem_ = "not the orders of this version of Pelmora";
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        problem_ = "a NUL byte in the orders";
        return false;
    }
    Orders parsed;
    const std::string_view pid = lines[1];
    if (!startsWith(pid, "pid ")) {
        problem_ = "no process id";
        return false;
    }
    const char* first = pid.data() + 4;
    const char* last = pid.data() + pid.size();
    const auto [end, error] = std::from_chars(first, last, parsed.appPid);
    // from_chars accepts no sign or leading space for an unsigned number and reports one too large
    // for 32 bits. Comparing `end` with `last` refuses trailing characters, so 12x fails.
    if (error != std::errc() || end != last || first == last || parsed.appPid == 0) {
        problem_ = "a process id that is none";
        return false;
    }
    if (lines[2] == "lock 1")
        parsed.lock = true;
    else if (lines[2] != "lock 0") {
        problem_ = "neither lock 0 nor lock 1";
        return false;
    }
    if (!startsWith(lines[3], "marker /")) {
        problem_ = "no absolute settings folder";
        return false;
    }
    // Seven characters are cut, not eight, so the slash tested above stays as the start of the
    // path.
    parsed.markerFolder = std::string(lines[3].substr(7));
    // Stored after the last check, so refused orders leave orders() at its defaults.
    orders_ = std::move(parsed);
    return true;
}

std::vector<Reader::Event> Reader::feed(std::string_view bytes) {
    std::vector<Event> events;
    if (stage_ == Stage::refused || stage_ == Stage::ended) return events;
    buffer_.append(bytes);
    if (stage_ == Stage::orders) {
        // The leading newline keeps a line that merely finishes in these letters, such as a folder
        // named /weekend, from closing the orders.
        const std::size_t end = buffer_.find("\nend\n");
        if (end == std::string::npos) {
            if (buffer_.size() > kMaxOrdersBytes) {
                problem_ = "orders longer than " + std::to_string(kMaxOrdersBytes) + " bytes";
                stage_ = Stage::refused;
                events.push_back(Event::refused);
            }
            return events;
        }
        const std::size_t length = end + 5;
        if (length > kMaxOrdersBytes || !parseOrders(buffer_.substr(0, length))) {
            // Still empty when the length test failed and parseOrders did not run; a failed parse
            // has set its own reason.
            if (problem_.empty())
                problem_ = "orders longer than " + std::to_string(kMaxOrdersBytes) + " bytes";
            stage_ = Stage::refused;
            events.push_back(Event::refused);
            return events;
        }
        // What follows the orders stays in the buffer and is examined below in the same call, so
        // one read may bring both the orders and the clean end.
        buffer_.erase(0, length);
        stage_ = Stage::watching;
        events.push_back(Event::orders);
    }
    // Later bytes are dropped, so the buffer does not grow and a late clean-end line no longer
    // counts.
    if (garbled_) {
        buffer_.clear();
        return events;
    }
    // Only the whole clean-end line ends the watch; a beginning of it waits for the rest.
    if (buffer_ == kCleanEnd) {
        buffer_.clear();
        stage_ = Stage::ended;
        events.push_back(Event::cleanEnd);
    } else if (!startsWith(kCleanEnd, buffer_)) {
        // An empty buffer or the piece cle still begins the clean-end line and waits. The full
        // line with one more byte behind it in the same buffer does not match and lands here.
        garbled_ = true;
        buffer_.clear();
    }
    return events;
}

Reader::Event Reader::endOfStream() {
    switch (stage_) {
    case Stage::orders:
        stage_ = Stage::ended;
        return Event::noShow;
    case Stage::watching:
        stage_ = Stage::ended;
        return Event::appGone;
    case Stage::ended:
        // Also the answer to a repeated call, after noShow or appGone as well.
        return Event::cleanEnd;
    case Stage::refused:
        break;
    }
    return Event::refused;
}

bool writeMarker(const std::filesystem::path& folder, std::string_view text, std::string* why) {
    SafeFile::makePrivateFolders(folder);
    if (!SafeFile::isPrivateFolder(folder, why)) return false;
    // Cut to the limit takeMarker reads with, so a long note arrives shortened instead of failing
    // to be read.
    return SafeFile::replaceWhole(folder / kMarkerFileName, text.substr(0, kMaxMarkerBytes), 0600, why);
}

std::optional<std::string> takeMarker(const std::filesystem::path& folder) {
    if (!SafeFile::isPrivateFolder(folder)) return std::nullopt;
    const std::filesystem::path path = folder / kMarkerFileName;
    std::error_code error;
    // symlink_status does not follow a link, so a symbolic link under the marker's name is left
    // alone and reported as no marker.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return std::nullopt;
    std::optional<std::string> text = SafeFile::readRegular(path, kMaxMarkerBytes);
    // Removed even if it could not be read; otherwise later launches would report the same show
    // again.
    std::filesystem::remove(path, error);
    // A marker too long or unreadable still says the show ended unexpectedly.
    return text ? text : std::optional<std::string>(std::string());
}

} // namespace GuardProtocol
