// SPDX-License-Identifier: GPL-2.0-or-later
#include "ResourceBundle.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <unistd.h>
#include <vector>

#ifndef PELMORA_INSTALL_DATADIR
// Builds a short list of places for the bundle folder, takes the first that exists and builds file
// paths inside it. The search result is shared by all callers: require() ends the process without
// a folder, while resource() merely answers none.
#define PELMORA_INSTALL_DATADIR "/usr/local/share/pelmora"
#endif

namespace fs = std::filesystem;

namespace ResourceBundle {

std::vector<fs::path> candidates() {
    std::vector<fs::path> out;
    const std::string bundle = std::string(kName) + ".bundle";
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        out.push_back(exe.parent_path() / bundle);
        // An installed binary in <prefix>/bin finds <prefix>/share/pelmora.
        out.push_back(exe.parent_path().parent_path() / "share" / "pelmora" / bundle);
    }
    out.push_back(fs::path(PELMORA_INSTALL_DATADIR) / bundle);
    return out;
}

const std::optional<fs::path>& find() {
    // The static is filled on the first call, and a failed search is kept too, so a bundle that
    // appears later goes unnoticed until the program restarts.
    static const std::optional<fs::path> found = []() -> std::optional<fs::path> {
        for (const auto& c : candidates()) {
            std::error_code ec;
            // The error_code form makes a candidate that cannot be examined count as absent
            // instead of throwing.
            if (fs::is_directory(c, ec)) return c;
        }
        return std::nullopt;
    }();
    return found;
}

const fs::path& require() {
    const auto& found = find();
    if (!found) {
        std::fprintf(stderr, "unable to find bundle named %s\n", kName);
        std::fflush(stderr);
        std::exit(1);
    }
    return *found;
}

std::optional<fs::path> resource(const std::string& name, const std::string& ext) {
    const auto& dir = find();
    if (!dir) return std::nullopt;
    fs::path p = *dir / (ext.empty() ? name : name + "." + ext);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    return p;
}

} // namespace ResourceBundle
