#include "LinuxShellLines.hpp"

#include "LinuxConsole.hpp"
#include "LinuxFilesystem.hpp"
#include "LinuxShell.hpp"

void runLinuxShellLines(GuestContext& context, std::string_view text) {
    LinuxConsole out(context.screen());
    const UnixFs fs = buildUnixFilesystem();
    std::string currentDir = "/root";
    LinuxShell shell(context, out, fs, currentDir);
    std::size_t start = 0;
    while (start <= text.size() && !context.stopping()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        shell.drawPrompt();
        out.writeln(text.substr(start, end - start));
        shell.executeLine(text.substr(start, end - start));
        context.memory().pendingReboot = false;
        context.memory().pendingRebootLinux = false;
        start = end + 1;
    }
}
