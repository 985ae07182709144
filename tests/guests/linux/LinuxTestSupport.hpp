// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A booted server's shell on a fake machine in virtual time: lines go straight to the
// dispatcher, and what the commands write is kept as text besides the screen.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Cp437.hpp"
#include "FakeGuestContext.hpp"
#include "linux/LinuxConsole.hpp"
#include "linux/LinuxFilesystem.hpp"
#include "linux/LinuxShell.hpp"

namespace linux_test {

struct Server {
    explicit Server(std::uint64_t seed = 7) : ctx(seed) {
        ctx.settingsValue.warpFactor = 9;
        out.setTranscript(&transcript);
    }

    FakeGuestContext ctx;
    LinuxConsole out{ctx.screen()};
    UnixFs fs = buildUnixFilesystem();
    std::string dir = "/root";
    LinuxShell shell{ctx, out, fs, dir};
    std::string transcript;

    // What the line's command wrote, line ends as "\n".
    std::string run(std::string_view line) {
        transcript.clear();
        shell.executeLine(line);
        return transcript;
    }
    std::vector<std::string> lines(std::string_view line) { return split(run(line)); }

    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t lf = text.find('\n', start);
            if (lf == std::string::npos) {
                out.push_back(text.substr(start));
                break;
            }
            out.push_back(text.substr(start, lf - start));
            start = lf + 1;
        }
        return out;
    }

    // Row `row` (1-based) of the screen as UTF-8, trailing blanks dropped.
    std::string row(int row) {
        const DOSTextSnapshot snap = ctx.screen().snapshot();
        std::string r;
        for (const DOSCell& c : snap.cells[static_cast<std::size_t>(row - 1)])
            r += static_cast<char>(c.character);
        while (!r.empty() && r.back() == ' ')
            r.pop_back();
        return Cp437::toUtf8(r);
    }
    // The foreground of each character of `row` that is not blank, as hex digits (blank: ' ').
    std::string colours(int row) {
        const DOSTextSnapshot snap = ctx.screen().snapshot();
        std::string r;
        for (const DOSCell& c : snap.cells[static_cast<std::size_t>(row - 1)])
            r += c.character == ' ' ? ' ' : "0123456789abcdef"[c.foreground & 15];
        while (!r.empty() && r.back() == ' ')
            r.pop_back();
        return r;
    }
    void clear() {
        ctx.screen().clrscr();
        transcript.clear();
    }
};

} // namespace linux_test
