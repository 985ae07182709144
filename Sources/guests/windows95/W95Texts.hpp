// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every text the desktop shows in its dialogs and on the blue screen, as Latin-1 bytes.
#include <array>
#include <string>
#include <vector>

namespace W95Texts {

inline std::vector<std::string> cannotFind(const std::string& path) {
    return {"Cannot find the file '" + path + "' (or one of its",
            "components). Make sure the path and filename are correct and",
            "that all required libraries are available."};
}

inline constexpr const char* notepadPath = "C:\\WINDOWS\\NOTEPAD.EXE";

inline constexpr const char* floppyTitle = "3\xBD Floppy (A:)";
inline const std::vector<std::string> floppyLines = {"A:\\ is not accessible.", "",
                                                     "The device is not ready."};
inline const std::vector<std::string> networkLines = {"Unable to browse the network.", "",
                                                      "The network is not accessible."};

inline constexpr const char* copyingTitle = "Copying Files...";
inline const std::vector<std::string> copyingLines = {
    "The file 'UNKNOWN.VXD' on Windows 95 CD-ROM could not be", "found."};
inline constexpr const char* insertDiskTitle = "Insert Disk";
inline const std::vector<std::string> insertDiskLines = {
    "Please insert the disk labeled 'Windows 95 CD-ROM', and then", "click OK."};
inline const std::vector<std::string> browseLines = {"There is not enough memory to open the Browse dialog",
                                                     "box. Close some programs and try again."};

inline constexpr const char* newHardwareTitle = "New Hardware Found";
inline constexpr const char* unknownDevice = "Unknown Device";
inline constexpr const char* selectDriver = "Select which driver you want to install for your new hardware:";
inline constexpr std::array<const char*, 4> driverChoices = {
    "Windows default driver", "Driver from disk provided by hardware manufacturer",
    "Do not install a driver (Windows will not prompt you again)", "Select from a list of alternate drivers"};
inline constexpr const char* buildingDatabase = "Building driver information database...";

inline constexpr const char* runTitle = "Run";
inline constexpr const char* runLine1 = "Type the name of a program, folder, or document, and";
inline constexpr const char* runLine2 = "Windows will open it for you.";
inline constexpr const char* runOpen = "Open:";

inline constexpr const char* shutDownTitle = "Shut Down Windows";
inline constexpr const char* shutDownQuestion = "Are you sure you want to:";
inline constexpr std::array<const char*, 4> shutDownChoices = {
    "Shut down the computer?", "Restart the computer?", "Restart the computer in MS-DOS mode?",
    "Close all programs and log on as a different user?"};

inline constexpr std::array<const char*, 4> menuBar = {"File", "Edit", "View", "Help"};

// The text-mode blue screen: its title at column 36 of row 8, then these rows from column 1.
inline constexpr const char* bluescreenTitle = " Windows ";
struct BluescreenRow {
    int row;
    const char* text;
};
inline constexpr std::array<BluescreenRow, 6> bluescreen = {{
    {10, "  A fatal exception 0E has occurred at 0028:C0011E36 in VXD VMM(01) +"},
    {11, "  00010E36. The current application will be terminated."},
    {13, "  *  Press any key to terminate the current application."},
    {14, "  *  Press CTRL+ALT+DEL again to restart your computer. You will"},
    {15, "     lose any unsaved information in all applications."},
    {17, "                         Press any key to continue "},
}};

} // namespace W95Texts
