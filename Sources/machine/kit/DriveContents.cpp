// SPDX-License-Identifier: GPL-2.0-or-later
// The contents of drive C: after every build of the drive: listings in DIR order,
// subdirectories in TREE order, and the built-in texts TYPE shows. Data only.
#include "DriveContents.hpp"

namespace DriveContents {

// Returns the drive's starting layout as one flat list; the tree exists only through matching
// strings. A subdirectory is written three times: as a name in its parent's subdirectory list, as
// a flagged entry in its parent's listing, and as a record of its own under the full path. GAMES,
// for instance, is in both lists of C:\PROGRAMME and has the record C:\PROGRAMME\GAMES. Nothing
// here checks that the three agree, so add, rename or remove them together. A parent's record
// comes before those of its children, and siblings follow the order of the parent's subdirectory
// list.
const std::vector<Directory>& directories() {
    // Entry fields run name, extension, size, date, time, directory flag. Go by the flag, not the
    // size: ~DF4E2A.TMP is a file of 0 bytes. Times are six characters wide, with a leading blank
    // before a one-digit hour (" 4:22p", "10:22p"). A directory's "." repeats the stamp of its
    // entry in the parent, and ".." repeats the parent's own ".": GAMES has 2:15p and 2:11p.
    // README.TXT in the root holds kFromReadme, which is -1, and empty stamps, so these must be
    // replaced before sizes are shown or added up; the README.TXT in C:\WINDOWS has plain values
    // of its own.
    static const std::vector<Directory> table = {
        {"C:\\",
         {"DOS", "WINDOWS", "PROGRAMME", "TEMP"},
         {
             {".", "", 0, "05-12-99", " 4:22p", true},
             {"..", "", 0, "05-12-99", " 4:22p", true},
             {"AUTOEXEC", "BAT", 312, "05-12-99", " 4:22p", false},
             {"AUTOEXEC", "OLD", 287, "03-10-98", " 2:15p", false},
             {"CONFIG", "SYS", 276, "05-12-99", " 4:22p", false},
             {"CONFIG", "OLD", 241, "03-10-98", " 2:15p", false},
             {"COMMAND", "COM", 93890, "04-23-99", "10:22p", false},
             {"IO", "SYS", 222390, "04-23-99", "10:22p", false},
             {"MSDOS", "SYS", 4619, "04-23-99", "10:22p", false},
             {"DRVSPACE", "BIN", 71287, "04-23-99", "10:22p", false},
             {"HIMEM", "SYS", 33191, "04-23-99", "10:22p", false},
             {"EMM386", "EXE", 120926, "04-23-99", "10:22p", false},
             {"COUNTRY", "SYS", 27094, "04-23-99", "10:22p", false},
             {"DISPLAY", "SYS", 17175, "04-23-99", "10:22p", false},
             {"SETVER", "EXE", 12431, "04-23-99", "10:22p", false},
             {"SMARTDRV", "EXE", 45379, "04-23-99", "10:22p", false},
             {"MOUSE", "COM", 56408, "09-15-97", " 8:00a", false},
             {"MSCDEX", "EXE", 25473, "04-23-99", "10:22p", false},
             {"ANSI", "SYS", 9029, "04-23-99", "10:22p", false},
             {"RAMDRIVE", "SYS", 5873, "04-23-99", "10:22p", false},
             {"SCANDISK", "LOG", 1024, "01-08-01", " 3:42p", false},
             {"BOOTLOG", "TXT", 8743, "01-08-01", " 9:15a", false},
             {"DETLOG", "TXT", 52891, "05-12-99", " 4:30p", false},
             {"NETLOG", "TXT", 3217, "05-12-99", " 4:30p", false},
             {"SUHDLOG", "DAT", 8096, "05-12-99", " 4:22p", false},
             {"VT", "EXE", 48128, "03-17-97", " 1:42p", false},
             {"VI", "EXE", 39424, "06-08-92", " 3:11p", false},
             {"TURBO", "EXE", 263184, "09-30-90", " 8:00a", false},
             {"ATA", "EXE", 192512, "11-20-85", " 9:00a", false},
             {"QL", "EXE", 131072, "01-12-84", "12:00p", false},
             {"README", "TXT", kFromReadme, "", "", false},
             {"DOS", "", 0, "05-12-99", " 4:22p", true},
             {"WINDOWS", "", 0, "05-12-99", " 4:24p", true},
             {"PROGRAMME", "", 0, "03-15-00", " 2:11p", true},
             {"TEMP", "", 0, "01-08-01", " 9:15a", true},
         }},
        {"C:\\DOS",
         {},
         {
             {".", "", 0, "05-12-99", " 4:22p", true},
             {"..", "", 0, "05-12-99", " 4:22p", true},
             {"EDIT", "COM", 413, "04-23-99", "10:22p", false},
             {"EDIT", "HLP", 10790, "04-23-99", "10:22p", false},
             {"QBASIC", "EXE", 194309, "04-23-99", "10:22p", false},
             {"QBASIC", "HLP", 130810, "04-23-99", "10:22p", false},
             {"DELTREE", "EXE", 11106, "04-23-99", "10:22p", false},
             {"DEFRAG", "EXE", 78864, "04-23-99", "10:22p", false},
             {"MEM", "EXE", 32502, "04-23-99", "10:22p", false},
             {"FORMAT", "COM", 22974, "04-23-99", "10:22p", false},
             {"FDISK", "EXE", 29336, "04-23-99", "10:22p", false},
             {"MSCDEX", "EXE", 25377, "04-23-99", "10:22p", false},
             {"KEYB", "COM", 14986, "04-23-99", "10:22p", false},
             {"KEYBOARD", "SYS", 34566, "04-23-99", "10:22p", false},
             {"MODE", "COM", 15494, "04-23-99", "10:22p", false},
             {"MORE", "COM", 2545, "04-23-99", "10:22p", false},
             {"XCOPY", "EXE", 15820, "04-23-99", "10:22p", false},
             {"ATTRIB", "EXE", 11208, "04-23-99", "10:22p", false},
             {"CHKDSK", "EXE", 12908, "04-23-99", "10:22p", false},
             {"DOSKEY", "COM", 5883, "04-23-99", "10:22p", false},
             {"TREE", "COM", 6901, "04-23-99", "10:22p", false},
             {"SYS", "COM", 9432, "04-23-99", "10:22p", false},
             {"DEBUG", "EXE", 15718, "04-23-99", "10:22p", false},
             {"DISKCOPY", "COM", 13335, "04-23-99", "10:22p", false},
             {"DISKCOMP", "COM", 10748, "04-23-99", "10:22p", false},
             {"FIND", "EXE", 6770, "04-23-99", "10:22p", false},
             {"SORT", "EXE", 6938, "04-23-99", "10:22p", false},
             {"REPLACE", "EXE", 20274, "04-23-99", "10:22p", false},
             {"SUBST", "EXE", 18478, "04-23-99", "10:22p", false},
             {"LABEL", "EXE", 9390, "04-23-99", "10:22p", false},
             {"SHARE", "EXE", 10912, "04-23-99", "10:22p", false},
             {"MOVE", "EXE", 17052, "04-23-99", "10:22p", false},
             {"CHOICE", "COM", 1754, "04-23-99", "10:22p", false},
             {"UNDELETE", "EXE", 26416, "04-23-99", "10:22p", false},
             {"HELP", "COM", 413, "04-23-99", "10:22p", false},
             {"HELP", "HLP", 296844, "04-23-99", "10:22p", false},
             {"DOSHELP", "HLP", 5166, "04-23-99", "10:22p", false},
             {"GRAPHICS", "COM", 19742, "04-23-99", "10:22p", false},
             {"PRINT", "EXE", 15656, "04-23-99", "10:22p", false},
             {"RECOVER", "EXE", 10732, "04-23-99", "10:22p", false},
             {"APPEND", "EXE", 10774, "04-23-99", "10:22p", false},
             {"EGA", "CPI", 58873, "04-23-99", "10:22p", false},
             {"COUNTRY", "SYS", 27094, "04-23-99", "10:22p", false},
         }},
        {"C:\\WINDOWS",
         {"SYSTEM", "COMMAND", "TEMP", "FONTS", "HELP", "MEDIA"},
         {
             {".", "", 0, "05-12-99", " 4:24p", true},
             {"..", "", 0, "05-12-99", " 4:22p", true},
             {"WIN", "COM", 27170, "04-23-99", "10:22p", false},
             {"WIN", "INI", 3584, "05-12-99", " 4:24p", false},
             {"SYSTEM", "INI", 2048, "05-12-99", " 4:24p", false},
             {"PROTOCOL", "INI", 612, "05-12-99", " 4:24p", false},
             {"CONTROL", "INI", 1536, "05-12-99", " 4:24p", false},
             {"MOUSE", "INI", 387, "05-12-99", " 4:24p", false},
             {"NOTEPAD", "EXE", 51712, "04-23-99", "10:22p", false},
             {"CALC", "EXE", 43008, "04-23-99", "10:22p", false},
             {"WRITE", "EXE", 244736, "04-23-99", "10:22p", false},
             {"PROGMAN", "EXE", 114688, "04-23-99", "10:22p", false},
             {"WINFILE", "EXE", 146864, "04-23-99", "10:22p", false},
             {"REGEDIT", "EXE", 120320, "04-23-99", "10:22p", false},
             {"CONTROL", "EXE", 15872, "04-23-99", "10:22p", false},
             {"EXPLORER", "EXE", 204288, "04-23-99", "10:22p", false},
             {"TASKMAN", "EXE", 15872, "04-23-99", "10:22p", false},
             {"WINHELP", "EXE", 256192, "04-23-99", "10:22p", false},
             {"MPLAYER", "EXE", 33312, "04-23-99", "10:22p", false},
             {"PBRUSH", "EXE", 4608, "04-23-99", "10:22p", false},
             {"SOL", "EXE", 180496, "04-23-99", "10:22p", false},
             {"WINMINE", "EXE", 27152, "04-23-99", "10:22p", false},
             {"CLOCK", "EXE", 16080, "04-23-99", "10:22p", false},
             {"IFSHLP", "SYS", 3708, "04-23-99", "10:22p", false},
             {"HIMEM", "SYS", 33191, "04-23-99", "10:22p", false},
             {"SMARTDRV", "EXE", 45145, "04-23-99", "10:22p", false},
             {"EMM386", "EXE", 120926, "04-23-99", "10:22p", false},
             {"DOSAPP", "FON", 32354, "04-23-99", "10:22p", false},
             {"SETUP", "TXT", 41738, "04-23-99", "10:22p", false},
             {"README", "TXT", 28637, "04-23-99", "10:22p", false},
             {"BOOTLOG", "TXT", 8743, "01-08-01", " 9:15a", false},
             {"NDISLOG", "TXT", 1204, "05-12-99", " 4:30p", false},
             {"SYSTEM", "", 0, "05-12-99", " 4:24p", true},
             {"COMMAND", "", 0, "05-12-99", " 4:24p", true},
             {"TEMP", "", 0, "05-12-99", " 4:24p", true},
             {"FONTS", "", 0, "05-12-99", " 4:24p", true},
             {"HELP", "", 0, "05-12-99", " 4:24p", true},
             {"MEDIA", "", 0, "05-12-99", " 4:24p", true},
         }},
        {"C:\\WINDOWS\\SYSTEM",
         {},
         {
             {".", "", 0, "05-12-99", " 4:24p", true},
             {"..", "", 0, "05-12-99", " 4:24p", true},
             {"KERNEL32", "DLL", 413696, "04-23-99", "10:22p", false},
             {"USER32", "DLL", 327680, "04-23-99", "10:22p", false},
             {"GDI32", "DLL", 196608, "04-23-99", "10:22p", false},
             {"SHELL32", "DLL", 819200, "04-23-99", "10:22p", false},
             {"ADVAPI32", "DLL", 155648, "04-23-99", "10:22p", false},
             {"COMCTL32", "DLL", 413696, "04-23-99", "10:22p", false},
             {"MSVCRT", "DLL", 267536, "04-23-99", "10:22p", false},
             {"OLEAUT32", "DLL", 491520, "04-23-99", "10:22p", false},
             {"MSVBVM60", "DLL", 1388544, "04-23-99", "10:22p", false},
             {"DURNE", "DLL", 666, "06-06-99", " 6:06a", false},
         }},
        {"C:\\WINDOWS\\COMMAND",
         {},
         {
             {".", "", 0, "05-12-99", " 4:24p", true},
             {"..", "", 0, "05-12-99", " 4:24p", true},
             {"SCANDISK", "EXE", 134738, "04-23-99", "10:22p", false},
             {"SCANREG", "EXE", 16976, "04-23-99", "10:22p", false},
             {"FIND", "EXE", 6658, "04-23-99", "10:22p", false},
             {"SORT", "EXE", 6938, "04-23-99", "10:22p", false},
             {"LABEL", "EXE", 9390, "04-23-99", "10:22p", false},
         }},
        {"C:\\WINDOWS\\TEMP",
         {},
         {
             {".", "", 0, "05-12-99", " 4:24p", true},
             {"..", "", 0, "05-12-99", " 4:24p", true},
             {"~DF4E2A", "TMP", 0, "01-08-01", " 3:42p", false},
             {"~WRS0003", "TMP", 16384, "01-08-01", " 3:42p", false},
         }},
        {"C:\\WINDOWS\\FONTS",
         {},
         {
             {".", "", 0, "05-12-99", " 4:24p", true},
             {"..", "", 0, "05-12-99", " 4:24p", true},
             {"ARIAL", "TTF", 267432, "04-23-99", "10:22p", false},
             {"COUR", "TTF", 173552, "04-23-99", "10:22p", false},
             {"TIMES", "TTF", 326856, "04-23-99", "10:22p", false},
             {"SYMBOL", "TTF", 56428, "04-23-99", "10:22p", false},
         }},
        {"C:\\WINDOWS\\HELP",
         {},
         {
             {".", "", 0, "05-12-99", " 4:24p", true},
             {"..", "", 0, "05-12-99", " 4:24p", true},
             {"WINDOWS", "HLP", 677811, "04-23-99", "10:22p", false},
             {"DOSHELP", "HLP", 5166, "04-23-99", "10:22p", false},
             {"NETWORKS", "HLP", 78326, "04-23-99", "10:22p", false},
         }},
        {"C:\\WINDOWS\\MEDIA",
         {},
         {
             {".", "", 0, "05-12-99", " 4:24p", true},
             {"..", "", 0, "05-12-99", " 4:24p", true},
             {"CHIMES", "WAV", 15920, "04-23-99", "10:22p", false},
             {"CHORD", "WAV", 24982, "04-23-99", "10:22p", false},
             {"DING", "WAV", 11598, "04-23-99", "10:22p", false},
             {"TADA", "WAV", 27804, "04-23-99", "10:22p", false},
             {"CANYON", "MID", 33883, "04-23-99", "10:22p", false},
             {"PASSPORT", "MID", 34498, "04-23-99", "10:22p", false},
         }},
        {"C:\\PROGRAMME",
         {"TOOLS", "GAMES"},
         {
             {".", "", 0, "03-15-00", " 2:11p", true},
             {"..", "", 0, "05-12-99", " 4:22p", true},
             {"TOOLS", "", 0, "03-15-00", " 2:11p", true},
             {"GAMES", "", 0, "03-15-00", " 2:15p", true},
         }},
        {"C:\\PROGRAMME\\TOOLS",
         {},
         {
             {".", "", 0, "03-15-00", " 2:11p", true},
             {"..", "", 0, "03-15-00", " 2:11p", true},
             {"PKZIP", "EXE", 41216, "02-01-98", " 2:04p", false},
             {"PKUNZIP", "EXE", 29378, "02-01-98", " 2:04p", false},
             {"ARJ", "EXE", 114618, "03-12-97", " 9:30a", false},
             {"NC", "EXE", 279162, "06-20-96", "12:00p", false},
         }},
        {"C:\\PROGRAMME\\GAMES",
         {},
         {
             {".", "", 0, "03-15-00", " 2:15p", true},
             {"..", "", 0, "03-15-00", " 2:11p", true},
             {"DOOM", "EXE", 266689, "12-10-93", " 4:00p", false},
             {"DOOM", "WAD", 4196020, "12-10-93", " 4:00p", false},
             {"QUAKE", "EXE", 693248, "06-22-96", "12:00p", false},
             {"MONKEY", "EXE", 512000, "10-15-90", " 2:00p", false},
         }},
        {"C:\\TEMP",
         {},
         {
             {".", "", 0, "01-08-01", " 9:15a", true},
             {"..", "", 0, "05-12-99", " 4:22p", true},
         }},
    };
    // The caller gets a reference to the one table, which is built on the first call and kept
    // until static objects are destroyed at exit. Pointers into it therefore stay valid between
    // calls, but must not be used by destructors that run after the table's. Binding the result to
    // a plain auto variable copies the whole nested list; use const auto& to avoid that. The const
    // matters because all callers share this table: changes to the drive at run time belong in a
    // copy, or they would alter what a later fill starts from.
    return table;
}

// Finds no file itself: it supplies the names and texts that TYPE goes through in order. Because a
// name is compared with the end of what was typed, the folder plays no part: C:\BOOTLOG.TXT and
// C:\WINDOWS\BOOTLOG.TXT both end in BOOTLOG.TXT and share one text. At present no name here is
// the ending of another, so a typed name can fit one record at most. A shorter name such as
// LOG.TXT would also fit DETLOG.TXT, BOOTLOG.TXT and NETLOG.TXT, and would have to stand after
// them to leave their texts reachable.
const std::vector<BuiltinText>& builtinTexts() {
    // Adjacent literals are joined into one string, so each line but the last needs its own \n;
    // leave one out and two lines run together without a compile error. AUTOEXEC.BAT has eight
    // lines and seven LFs; a final LF would add an empty ninth when split. Backslashes must be
    // doubled, above all before digits: in *PNP0000\\0000 a single one would start the octal
    // escape \000, and the std::string built from the literal would end at that NUL, losing the
    // rest of DETLOG.TXT. Sizes in the directory table are separate literals, so editing a text
    // changes no listing.
    static const std::vector<BuiltinText> table = {
        {"MSDOS.SYS", "[Paths]\n"
                      "WinDir=C:\\WINDOWS\n"
                      "WinBootDir=C:\\WINDOWS\n"
                      "HostWinBootDrv=C\n"
                      "\n"
                      "[Options]\n"
                      "BootGUI=1\n"
                      "BootMulti=1\n"
                      "Network=0\n"
                      "BootDelay=2\n"
                      "Logo=1\n"
                      ";\n"
                      ";The following lines are required for compatibility with other programs.\n"
                      ";Do not remove them (MSDOS.SYS needs to be >1024 bytes).\n"
                      ";xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"AUTOEXEC.BAT", "@ECHO OFF\n"
                         "SET PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\DOS\n"
                         "SET TEMP=C:\\WINDOWS\\TEMP\n"
                         "SET TMP=C:\\WINDOWS\\TEMP\n"
                         "SET BLASTER=A220 I7 D1 T4\n"
                         "LH C:\\DOS\\MSCDEX.EXE /D:MSCD001\n"
                         "LH C:\\DOS\\KEYB GR\n"
                         "C:\\DOS\\DOSKEY"},
        {"CONFIG.SYS", "DEVICE=C:\\HIMEM.SYS\n"
                       "DEVICE=C:\\EMM386.EXE NOEMS\n"
                       "DOS=HIGH,UMB\n"
                       "FILES=40\n"
                       "BUFFERS=20\n"
                       "STACKS=9,256\n"
                       "DEVICEHIGH=C:\\WINDOWS\\IFSHLP.SYS\n"
                       "LASTDRIVE=Z"},
        {"WIN.INI", "[windows]\n"
                    "load=\n"
                    "run=\n"
                    "NullPort=None\n"
                    "[Desktop]\n"
                    "Wallpaper=(None)\n"
                    "TileWallpaper=0\n"
                    "[fonts]\n"
                    "[extensions]"},
        {"SYSTEM.INI", "[boot]\n"
                       "shell=Explorer.exe\n"
                       "system.drv=system.drv\n"
                       "drivers=mmsystem.dll\n"
                       "[keyboard]\n"
                       "keyboard.dll=\n"
                       "type=4\n"
                       "[386Enh]\n"
                       "woafont=dosapp.fon\n"
                       "mouse=*vmouse\n"
                       "device=*vcd"},
        {"DETLOG.TXT", "Parameters=\"\"\n"
                       "sd=0\n"
                       "Checking Registry...\n"
                       "Checking for multifunction cards...\n"
                       "Detections: [System Devices]\n"
                       "  Checking: Programmable Interrupt Controller\n"
                       "  Detected: *PNP0000\\0000 = [1] Programmable interrupt controller\n"
                       "  Checking: System Timer\n"
                       "  Detected: *PNP0100\\0000 = [2] System timer\n"
                       "Detections: [Ports]\n"
                       "  Checking: COM1, I/O=3F8, IRQ=4\n"
                       "  Detected: *PNP0501\\0000 = [3] Communications Port\n"
                       "  Checking: LPT1, I/O=378, IRQ=7\n"
                       "  Detected: *PNP0400\\0000 = [4] Printer Port\n"
                       "Detections: [Display]\n"
                       "  Checking: PCI\\VEN_5333&DEV_8811 (S3 Trio64)\n"
                       "  Verified."},
        {"BOOTLOG.TXT", "[000C1D6B] Loading Device = C:\\WINDOWS\\HIMEM.SYS\n"
                        "[000C1D6C] LoadSuccess    = C:\\WINDOWS\\HIMEM.SYS\n"
                        "[000C1D6D] Loading Device = C:\\WINDOWS\\IFSHLP.SYS\n"
                        "[000C1D6E] LoadSuccess    = C:\\WINDOWS\\IFSHLP.SYS\n"
                        "[000C1D7F] Loading Vxd    = VMM\n"
                        "[000C1D82] LoadSuccess    = VMM\n"
                        "[000C1D85] Loading Vxd    = CONFIGMG\n"
                        "[000C1D86] LoadSuccess    = CONFIGMG\n"
                        "[000C1DA2] Loading Vxd    = MOUSE\n"
                        "[000C1DA5] LoadFailed     = MOUSE\n"
                        "[000C1DC0] Dynamic load device  = C:\\WINDOWS\\system\\VNETBIOS.VXD\n"
                        "[000C1DC2] Dynamic load success = C:\\WINDOWS\\system\\VNETBIOS.VXD\n"
                        "[000C1DD1] INIT INSTANCE = SHELL\n"
                        "[000C1DD4] INIT INSTANCE SUCCESS = SHELL"},
        {"NETLOG.TXT", "[000C21A0] Network Initialization Started.\n"
                       "[000C21A2] Loading Network Provider: MSNDP\n"
                       "[000C21A5] LoadSuccess: Microsoft Network Provider\n"
                       "[000C21B0] Binding: NE2000.DOS to TCPIP\n"
                       "[000C21B4] Binding Success: NE2000.DOS -> TCPIP\n"
                       "[000C21C0] Loading Protocol: NDIS3\n"
                       "[000C21C2] LoadSuccess: NDIS3.VXD\n"
                       "[000C21D0] Requesting IP Address via DHCP...\n"
                       "[000C21D8] DHCP: IP Address 192.168.1.45 assigned.\n"
                       "[000C21E0] Network Initialization Completed Successfully."},
    };
    // As a function-local static, the table is constructed when first asked for, so a static
    // initialiser in another source file can call this without depending on the order in which
    // files are initialised. If two threads make the first call together, one builds the table and
    // the other waits for it. Later calls only return the same reference and build no strings. A
    // view or pointer to a text may thus be kept while the program runs, without copying it.
    return table;
}

} // namespace DriveContents
