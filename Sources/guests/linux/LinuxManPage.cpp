// SPDX-License-Identifier: GPL-2.0-or-later
// The one manual page the server has: every name gets it, in capitals ("{NAME}") and as typed
// ("{name}"). Data only.
#include "LinuxMan.hpp"

const std::vector<std::string>& linuxManPage() {
    static const std::vector<std::string> lines = {
        "{NAME}(1)                     User Commands                    {NAME}(1)",
        "",
        "NAME",
        "       {name} - {name} command",
        "",
        "SYNOPSIS",
        "       {name} [OPTION]... [FILE]...",
        "",
        "DESCRIPTION",
        "       Perform the {name} operation on files or directories.",
        "       See the GNU coreutils documentation for full details.",
        "       -h, --help",
        "              display this help and exit",
        "       -v, --version",
        "              output version information and exit",
        "AUTHOR",
        "       Written by GNU Project contributors.",
        "SEE ALSO",
        "       info {name}, {coreutils}",
        "",
        "GNU coreutils 5.0          March 2003                     {NAME}(1)",
    };
    return lines;
}

const char* linuxCoreutilsAddress() {
    return "https://www.example.invalid/software/coreutils/";
}
