// SPDX-License-Identifier: GPL-2.0-or-later
#include "LoginItem.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Paths.hpp"
#include "SafeFile.hpp"

namespace LoginItem {

namespace {
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}
} // namespace

std::filesystem::path entryPath() {
    return Paths::applicationSupport() / "autostart" / "pelmora.desktop";
}

std::filesystem::path runningProgram() {
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || path.empty()) return "pelmora";
    // The package was updated under the running program: the new file has the old name.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

std::string execValue(const std::filesystem::path& program) {
    const std::string path = program.string();
    // First the argument as the command line reads it: quoted when it holds a reserved
    // character, with ", `, $ and \ escaped inside the quotes; % doubled, as it starts field codes.
    bool quote = false;
    for (char c : path)
        if (std::strchr(" \t\n\"'\\><~|&;$*?#()`", c)) quote = true;
    std::string argument = quote ? "\"" : "";
    for (char c : path) {
        if (c == '%') {
            argument += "%%";
            continue;
        }
        if (quote && std::strchr("\"`$\\", c)) argument += '\\';
        argument += c;
    }
    if (quote) argument += '"';
    // Then the escapes of a string value.
    std::string out;
    for (char c : argument) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string entryText(const std::filesystem::path& program) {
    // TryExec: once the program is gone (the package purged) the desktop skips the entry instead
    // of failing at every login. It is a plain string value, no command line.
    std::string tryExec;
    for (char c : program.string()) {
        if (c == '\\')
            tryExec += "\\\\";
        else if (c == '\n')
            tryExec += "\\n";
        else
            tryExec += c;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pelmora\n"
           "Comment=A simulated early-1990s PC that takes over the idle desktop\n"
           "TryExec=" +
           tryExec +
           "\n"
           "Exec=" +
           execValue(program) +
           "\n"
           "Icon=pelmora\n"
           "Terminal=false\n"
           "StartupNotify=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool enabled(const std::filesystem::path& entry) {
    const auto text = SafeFile::readRegular(entry, kMaxEntryBytes);
    if (!text) return false;
    std::istringstream lines(*text);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (inEntry && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")) return false;
    }
    return true;
}

bool enable(const std::filesystem::path& entry, const std::filesystem::path& program, std::string* why) {
    const std::filesystem::path folder = entry.parent_path();
    if (!SafeFile::makePrivateFolders(folder)) {
        if (why) *why = "cannot make the folder " + folder.string();
        return false;
    }
    // The desktop runs what this folder names at login: it must be the user's own.
    if (!SafeFile::isPrivateFolder(folder, why)) return false;
    return SafeFile::replaceWhole(entry, entryText(program), 0644, why);
}

bool disable(const std::filesystem::path& entry, std::string* why) {
    std::error_code error;
    std::filesystem::remove(entry, error);
    if (error) {
        if (why) *why = "cannot remove " + entry.string() + ": " + error.message();
        return false;
    }
    return true;
}

} // namespace LoginItem
