// SPDX-License-Identifier: GPL-2.0-or-later
// The floppy in drive A: every directory with its entries in stored order, and the two text
// files Show can display.
#include "GemFloppy.hpp"

// Keeps the disk and its two texts in function-local static tables. Each is built on the first
// call to its function and then handed out by const reference, so callers share one copy and pay
// for no rebuild. The disk is a flat map from full directory path to entries, not a nested tree,
// and gemListing finds a folder's contents by looking up its path.
const std::map<std::string, std::vector<VornFile>>& gemFloppy() {
    // A new folder takes two changes: a gemFolder entry in its parent's list, and a key with the
    // full path and final backslash. With the entry alone, gemListing finds no key and lists
    // nothing. Sizes are written in by hand and not measured: README.TXT is listed with 2210
    // bytes, though its text below is much shorter.
    static const std::map<std::string, std::vector<VornFile>> disk = {
        {"A:\\",
         {
             gemFolder("AUTO", "03-14-87", "10:12 am"),
             gemFolder("GAMES", "06-02-87", "07:45 pm"),
             gemFolder("GRAPHICS", "06-02-87", "07:46 pm"),
             gemFolder("UTILITY", "11-21-87", "02:30 pm"),
             gemF("1ST_WORD.PRG", 61702, "09-12-86", "11:20 am"),
             gemF("BASIC.PRG", 141012, "11-20-85", "09:00 am"),
             gemF("CONTROL.ACC", 15808, "11-20-85", "09:00 am"),
             gemF("DESKTOP.INF", 474, "01-08-88", "06:58 pm"),
             gemF("EMULATOR.ACC", 11776, "11-20-85", "09:00 am"),
             gemF("README.TXT", 2210, "02-17-88", "04:05 pm"),
         }},
        {"A:\\AUTO\\",
         {
             gemF("FOLDR100.PRG", 1290, "03-14-87", "10:12 am"),
             gemF("CACHE080.PRG", 2510, "06-30-87", "08:41 pm"),
         }},
        {"A:\\GAMES\\",
         {
             gemF("CHESS.PRG", 41216, "04-04-87", "08:15 pm"),
             gemF("RAZUDEV.PRG", 24576, "05-17-88", "11:11 pm"),
             gemF("RIDEVORE.PRG", 18944, "05-17-88", "11:12 pm"),
             gemF("HISCORE.DAT", 128, "05-30-88", "01:42 am"),
             gemF("MIDIMAZE.PRG", 54682, "03-01-87", "06:30 pm"),
         }},
        {"A:\\GRAPHICS\\",
         {
             gemF("DEGAS.PRG", 52312, "02-10-86", "03:20 pm"),
             gemF("NEOCHROM.PRG", 37760, "12-01-85", "10:00 am"),
             gemF("FUJI.PI3", 32034, "04-22-86", "09:15 pm"),
             gemF("ROBOT.PI3", 32034, "08-19-86", "11:48 pm"),
         }},
        {"A:\\UTILITY\\",
         {
             gemF("ARC.TTP", 33550, "05-05-87", "01:05 pm"),
             gemF("DISKCOPY.TOS", 9216, "07-07-86", "05:30 pm"),
             gemF("RAMDISK.PRG", 1834, "10-02-86", "07:12 pm"),
             gemF("SETCLOCK.PRG", 3120, "01-15-87", "08:00 am"),
         }},
    };
    return disk;
}

// gemDocumentLines returns this text for an entry called README.TXT. Nothing else ties it to the
// disk table, so renaming the entry there would make Show display random symbols.
const std::vector<std::string>& gemReadme() {
    // One string is one displayed line, with no newline in it. A doubled backslash shows as one
    // character, which is why the padding looks uneven here although the descriptions line up.
    static const std::vector<std::string> lines = {
        "ST-DISK  Version 1.2",
        "====================",
        "",
        "This disk contains a selection of",
        "public domain and demo programs.",
        "",
        "AUTO\\      boot-time helpers",
        "GAMES\\     MIDI Maze, Chess and more",
        "GRAPHICS\\  DEGAS, NEOchrome, pictures",
        "UTILITY\\   ARC, disk copy, RAM disk",
        "",
        "Have fun with your ATARI ST!",
    };
    return lines;
}

// The desktop's configuration file; only ever shown.
const std::vector<std::string>& gemDesktopInf() {
    // Reached through the name DESKTOP.INF in the same way. The runs of spaces are part of the
    // text.
    static const std::vector<std::string> lines = {
        "#a000000",
        "#b000000",
        "#c7770007000600070055200505552220770557075055507703111103",
        "#d",
        "#E 18 11",
        "#W 00 00 08 01 26 15 08 A:\\*.*@",
        "#W 00 00 0A 04 26 15 00 @",
        "#M 00 00 00 FF A FLOPPY DISK@ @",
        "#M 00 01 00 FF B FLOPPY DISK@ @",
        "#T 00 03 02 FF   TRASH@ @",
        "#F FF 04   @ *.*@",
        "#D FF 01   @ *.*@",
        "#G 03 FF   *.PRG@ @",
        "#F 03 04   *.TOS@ @",
        "#P 03 04   *.TTP@ @",
    };
    return lines;
}
