// SPDX-License-Identifier: GPL-2.0-or-later
// The shell's split and dispatch on one thread over the virtual clock: any typed line leaves
// the cursor inside the screen and the current folder an existing one. Lines that would boot
// a guest or start a program are left to those programs' own tests.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "DOSLogic.hpp"
#include "EntryTable.hpp"
#include "ShellLine.hpp"

namespace {

// Only deletions, copies and the label change a drive, and a copy only adds entries (a new
// listing, or a name a listing lacked). A drive without deletions, with its first label and
// as many listings and entries as a fresh one is therefore still fresh, and is not built
// again: building it is most of a short input's work.
struct DriveShape {
    std::size_t listings = 0, entries = 0;
    DriveShape() = default;
    explicit DriveShape(const VornFilesystem& fs) : listings(fs.directories().size()) {
        for (const auto& [path, listing] : fs.directories())
            entries += listing.size();
    }
    bool operator==(const DriveShape&) const = default;
};

struct Machine {
    Machine() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        logic = std::make_unique<DOSLogic>(screen, keyboard, mouse,
                                           MachineServices{&clock, 1, &queue, dir, entryTable()});
        freshDrive = DriveShape(logic->fs());
        // A prompt that waits for a key gets Escape, then Enter (a line input takes Escape as
        // "clear the line" and waits on), so no line waits for ever.
        clock.setBlockedHandler(
            [this] { keyboard.inject((answered_++ % 2) ? DOSKey::enter() : DOSKey::escape()); });
    }
    ~Machine() {
        logic.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    std::unique_ptr<DOSLogic> logic;
    DriveShape freshDrive;
    unsigned answered_ = 0;
};

// The guests' own verbs come from their rows of the table.
bool leftToOthers(const DOSLogic& logic, const std::string& verb) {
    static const char* const verbs[] = {
        "BOOT", "EXIT",     "DEFRAG", "DEFRAG.EXE", "RAZUDEV", "VI",        "VI.EXE",   "RIDEVORE",
        "VT",   "VT.EXE",   "TP",     "TPC",        "TURBO",   "TURBO.EXE", "ZURAZEDE", "DIVUVOVU",
        "LM",   "DIDIVIVO", "CRASH",  "C64",        "WIN",     "WIN.COM"};
    for (const char* v : verbs)
        if (verb == v) return true;
    return logic.guestOfProgram(verb) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One machine (and its folder on disk) for the whole run, brought back to its start for
    // every input, so a finding replays on its own.
    static Machine m;
    VornFilesystem& fs = m.logic->fs();
    if (!fs.deletedFiles().empty() || fs.volumeLabel != "MS-DOS" || !(DriveShape(fs) == m.freshDrive))
        fs.reset();
    m.logic->shell().setCurrentDir("C:\\");
    m.logic->runSettings() = MachineSettings{};
    m.logic->delayInterrupted() = false;
    m.keyboard.flush();
    m.screen.clrscr();
    m.answered_ = 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // One input is a few typed lines.
    std::size_t start = 0;
    for (int lines = 0; start <= text.size() && lines < 8; ++lines) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = ShellLine::trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        const ShellLine::Command command = ShellLine::parse(line);
        if (command.verb.empty() || leftToOthers(*m.logic, command.verb)) continue;
        m.logic->shell().executeCommand(command.verb, command.params);
        m.keyboard.flush();
        const int x = m.screen.wherex(), y = m.screen.wherey();
        if (x < 1 || x > m.screen.columns() || y < 1 || y > 25) std::abort();
        if (!m.logic->fs().dirExists(m.logic->shell().currentDir())) std::abort();
    }
    return 0;
}
