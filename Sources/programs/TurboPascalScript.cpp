// SPDX-License-Identifier: GPL-2.0-or-later
#include "TurboPascalScript.hpp"

// Holds the demonstration's fixed content: the Pascal source as a list of lines and the three
// menus as filled structures. Each function builds its data on the first call and returns a
// reference to that same constant object afterwards, so callers may keep the reference. The
// drawing code takes its layout from these values, so a changed text or width shows on screen
// without a change there.
const std::vector<std::string>& tpPelmSource() {
    static const std::vector<std::string> source = {
        "{ PELM.PAS  (c) 1993-1997  Vorn Hagedal }",
        "",
        "Program PELM;",
        "uses  pelmUNIT, DOS, CRT, Util, dateutil;",
        "",
        "Procedure machselbst;",
        "var b, last_b : byte;",
        "    do_cls, done : boolean;",
        "begin",
        "  write_to_log('Entering automode');",
        "  selbst := TRUE; last_b := 1; done := FALSE;",
        "  gotoxy(1, wherey); clreol;",
        "  write(x_actdir + '>');",
        "  while not keypressed do begin",
        "    repeat b := random(27) + 1; until b <> last_b;",
        "    case b of",
        "      1: typeslow('cd www.pelmora.invalid', TRUE);",
        "      2: typeslow('chkdsk', TRUE);",
        "      3: begin typeslow('cls', FALSE); clrscr; end;",
        "      7: begin typeslow('dir', TRUE); x_Dir; end;",
        "     10: begin do_cls := TRUE; typeslow('format c:'); end;",
        "    end; { case }",
        "    last_b := b;",
        "  end;",
        "end;",
    };
    return source;
}

const TPMenu& tpFileMenu() {
    // The entry fields are display, hotIdx, shortcut, hi, sep and dis, and flags left out are
    // false. The width of 18 must hold the longest entry with its shortcut and a space at both
    // ends.
    static const TPMenu menu{
        "File",
        5,
        4,
        18,
        {
            {"Open...", 0, "F3"},
            {"New", 0, "", true},
            {"Save", 0, "F2"},
            {"Save as...", 5, ""},
            {"Save all", 7, ""},
            {"", 0, "", false, true},
            {"Change dir...", 0, ""},
            {"Print", 0, ""},
            {"Get info...", 0, ""},
            {"DOS shell", 0, ""},
            {"Exit", 0, "Alt-X"},
        },
        "Create a new file in a new Edit window",
        1200,
    };
    return menu;
}

const TPMenu& tpCompileMenu() {
    // Title column 30 is where tpDrawMenuBar puts this word. The box covers columns 29 to 50 and
    // its shadow column 51.
    static const TPMenu menu{
        "Compile",
        30,
        29,
        20,
        {
            {"Compile", 0, "Alt-F9", true},
            {"Make", 0, "F9"},
            {"Build", 0, ""},
            {"Destination", 0, "Memory"},
            {"Primary file...", 0, ""},
        },
        "Compile source file",
        900,
    };
    return menu;
}

const TPMenu& tpRunMenu() {
    // The box covers columns 24 to 48 with the shadow in column 49; "Program reset" is the greyed
    // entry.
    static const TPMenu menu{
        "Run",
        25,
        24,
        23,
        {
            {"Run", 0, "Ctrl-F9", true},
            {"Program reset", 0, "Ctrl-F2", false, false, true},
            {"Go to cursor", 0, "F4"},
            {"Trace into", 0, "F7"},
            {"Step over", 0, "F8"},
            {"Parameters", 0, ""},
        },
        "Run program",
        1200,
    };
    return menu;
}
