// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxShellLines.hpp"

#include <algorithm>

#include "LinuxConsole.hpp"
#include "LinuxFilesystem.hpp"
#include "LinuxShell.hpp"

namespace {

bool isDirectory(const UnixFs& fs, const std::string& path) {
    if (fs.count(path)) return true;
    const UnixFile* f = findUnixEntry(fs, path);
    return f && f->isDir;
}

} // namespace

LinuxShellLinesRun runLinuxShellLines(GuestContext& context, std::string_view text, std::size_t maxLines) {
    LinuxConsole out(context.screen());
    // The tree never changes (the shell only reads it): built once for every run.
    static const UnixFs fs = buildUnixFilesystem();
    std::string currentDir = "/root";
    LinuxShell shell(context, out, fs, currentDir);
    LinuxShellLinesRun run;
    std::size_t start = 0;
    while (start <= text.size() && run.lines < maxLines && !context.stopping()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        shell.drawPrompt();
        out.writeln(line);
        const Clock::Nanos before = context.clock().now();
        shell.executeLine(line);
        const double ms = std::chrono::duration<double, std::milli>(context.clock().now() - before).count();
        run.longestLineMs = std::max(run.longestLineMs, ms);
        run.stayedInTree = run.stayedInTree && isDirectory(fs, currentDir);
        ++run.lines;
        // Each line starts afresh: no ending, no waiting key, no cut delay carried over.
        shell.pendingReboot = false;
        shell.pendingRebootLinux = false;
        context.keyboard().flush();
        context.delayInterrupted() = false;
        start = end + 1;
    }
    return run;
}
