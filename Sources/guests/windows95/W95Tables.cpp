// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's fixed tables: icons, the start-menu tree and the contents of the windows
// that are not folders of drive C:. Texts are Latin-1 bytes.
#include "W95Tables.hpp"

namespace {

using K = W95WinKind::Kind;
using A = W95Action::Kind;

W95MenuItem entry(const char* label, const char* icon, W95Action action, bool disabled = false) {
    return {label, icon, std::nullopt, std::move(action), disabled, false};
}

W95MenuItem folderEntry(const char* label, const char* icon, std::vector<W95MenuItem> sub) {
    return {label, icon, std::move(sub), W95Action::of(A::none), false, false};
}

W95MenuItem empty() {
    return entry("(Empty)", "document16", W95Action::of(A::none), true);
}

struct Applet {
    const char* name;
    const char* file;
};

constexpr Applet kApplets[] = {
    {"Add/Remove Programs", "APPWIZ"},
    {"Date/Time", "TIMEDATE"},
    {"Display", "DESK"},
    {"Fonts", "MAIN"},
    {"Keyboard", "MAIN"},
    {"Modems", "MODEM"},
    {"Mouse", "MAIN"},
    {"Multimedia", "MMSYS"},
    {"Network", "NETCPL"},
    {"Passwords", "PASSWORD"},
    {"Regional Settings", "INTL"},
    {"Sounds", "MMSYS"},
    {"System", "SYSDM"},
};

} // namespace

const std::vector<W95Item>& w95DesktopIcons() {
    static const std::vector<W95Item> icons = {
        {"My Computer", "myComputer", W95Action::open(W95WinKind::of(K::myComputer))},
        {"Network Neighborhood", "network", W95Action::of(A::network)},
        {"Recycle Bin", "recycleBin", W95Action::open(W95WinKind::of(K::recycleBin))},
    };
    return icons;
}

std::vector<W95MenuItem> w95StartItems() {
    std::vector<W95MenuItem> accessories = {
        entry("Calculator", "program16", W95Action::cannotFind("Calculator", "C:\\WINDOWS\\CALC.EXE")),
        entry("Notepad", "document16", W95Action::cannotFind("Notepad", "C:\\WINDOWS\\NOTEPAD.EXE")),
        entry("Paint", "program16", W95Action::cannotFind("Paint", "C:\\WINDOWS\\PBRUSH.EXE")),
        entry("WordPad", "document16",
              W95Action::cannotFind("WordPad", "C:\\PROGRA~1\\ACCESS~1\\WORDPAD.EXE")),
    };
    std::vector<W95MenuItem> programs = {
        folderEntry("Accessories", "folder16", std::move(accessories)),
        folderEntry("StartUp", "folder16", {empty()}),
        entry("Microsoft Exchange", "program16",
              W95Action::cannotFind("Microsoft Exchange", "C:\\PROGRA~1\\MICROS~1\\EXCHNG32.EXE")),
        entry("MS-DOS Prompt", "msdos16", W95Action::of(A::dosPrompt)),
        entry("The Microsoft Network", "program16",
              W95Action::cannotFind("The Microsoft Network", "C:\\PROGRA~1\\THEMIC~1\\MSNVIEWR.EXE")),
        entry("Windows Explorer", "program16", W95Action::open(W95WinKind::folder("C:\\"))),
    };
    std::vector<W95MenuItem> settings = {
        entry("Control Panel", "program16", W95Action::open(W95WinKind::of(K::controlPanel))),
        entry("Printers", "folder16", W95Action::open(W95WinKind::of(K::printers))),
        entry("Taskbar...", "program16", W95Action::of(A::none), true),
    };
    std::vector<W95MenuItem> find = {
        entry("Files or Folders...", "document16", W95Action::of(A::none), true),
        entry("Computer...", "myComputer16", W95Action::of(A::none), true),
    };
    std::vector<W95MenuItem> top;
    top.push_back(folderEntry("Programs", "startPrograms", std::move(programs)));
    top.push_back(folderEntry("Documents", "startDocuments", {empty()}));
    top.push_back(folderEntry("Settings", "startSettings", std::move(settings)));
    top.push_back(folderEntry("Find", "startFind", std::move(find)));
    top.push_back(entry("Help", "startHelp", W95Action::cannotFind("Help", "C:\\WINDOWS\\WINHELP.EXE")));
    top.push_back(entry("Run...", "startRun", W95Action::of(A::run)));
    top.push_back({"", "", std::nullopt, W95Action::of(A::none), false, true});
    top.push_back(entry("Shut Down...", "shutDown", W95Action::of(A::shutDown)));
    return top;
}

const std::vector<W95Item>& w95MyComputerItems() {
    static const std::vector<W95Item> items = {
        {"3\xBD Floppy (A:)", "floppy", W95Action::of(A::floppy)},
        {"Ms-dos (C:)", "hardDrive", W95Action::open(W95WinKind::folder("C:\\"))},
        {"Control Panel", "controlPanel", W95Action::open(W95WinKind::of(K::controlPanel))},
        {"Printers", "printers", W95Action::open(W95WinKind::of(K::printers))},
    };
    return items;
}

const std::vector<W95Item>& w95ControlPanelItems() {
    static const std::vector<W95Item> items = [] {
        std::vector<W95Item> v;
        v.push_back({"Add New Hardware", "unknownDevice", W95Action::of(A::newHardware)});
        for (const Applet& a : kApplets)
            v.push_back(
                {a.name, "program",
                 W95Action::cannotFind(a.name, std::string("C:\\WINDOWS\\SYSTEM\\") + a.file + ".CPL")});
        v.push_back({"Printers", "printers", W95Action::open(W95WinKind::of(K::printers))});
        return v;
    }();
    return items;
}

const std::vector<W95Item>& w95PrinterItems() {
    static const std::vector<W95Item> items = {
        {"Add Printer", "printers", W95Action::cannotFind("Add Printer", "C:\\WINDOWS\\SYSTEM\\MSPRINT.DLL")},
    };
    return items;
}
