// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "DriveContents.hpp"
#include "VornFilesystem.hpp"

namespace {

using Names = std::vector<std::string>;

// Pins down the drive that a VornFilesystem starts with when it gets no readme path: how many rows
// each directory has, in what order subdirectories come, what chosen rows hold and how the
// built-in texts read. Each test builds its own filesystem and only reads it, so they can run in
// any order. The figures are literals, so a change to the drive's tables has to be repeated here.
TEST(DriveContents, ThirteenDirectoriesWithTheirCounts) {
    VornFilesystem fs(std::nullopt);
    const std::pair<const char*, std::size_t> counts[] = {
        {"C:\\", 35},
        {"C:\\DOS", 43},
        {"C:\\WINDOWS", 38},
        {"C:\\WINDOWS\\SYSTEM", 12},
        {"C:\\WINDOWS\\COMMAND", 7},
        {"C:\\WINDOWS\\TEMP", 4},
        {"C:\\WINDOWS\\FONTS", 6},
        {"C:\\WINDOWS\\HELP", 5},
        {"C:\\WINDOWS\\MEDIA", 8},
        {"C:\\PROGRAMME", 4},
        {"C:\\PROGRAMME\\TOOLS", 6},
        {"C:\\PROGRAMME\\GAMES", 6},
        {"C:\\TEMP", 2},
    };
    std::size_t total = 0;
    for (const auto& [path, n] : counts) {
        const auto& listing = fs.directories().at(path);
        EXPECT_EQ(listing.size(), n) << path;
        total += listing.size();
        // Stops the test before the two fixed indexes below could run past a short listing;
        // C:\TEMP has exactly these two rows.
        ASSERT_GE(listing.size(), 2u);
        EXPECT_EQ(listing[0].name, ".");
        EXPECT_EQ(listing[1].name, "..");
        EXPECT_TRUE(listing[0].isDir && listing[1].isDir);
        // Every subdirectory TREE walks is a directory entry of its parent, and has a listing.
        for (const auto& sub : fs.subdirectories().at(path)) {
            // The root already ends in a backslash, so DOS becomes C:\DOS without another, while
            // SYSTEM under C:\WINDOWS needs one put between.
            EXPECT_TRUE(fs.dirExists(std::string(path) + (std::string(path) == "C:\\" ? "" : "\\") + sub))
                << sub;
            // A directory is matched with a dot after its name even though it has no extension.
            // The bare name therefore finds nothing, and the name with a dot finds exactly one
            // row.
            EXPECT_EQ(fs.countFiles(path, sub).count, 0) << sub;
            EXPECT_EQ(fs.getFiles(path, sub + ".").size(), 1u) << sub;
        }
    }
    EXPECT_EQ(total, 176u);
    // Together with the thirteen lookups by at() above, the exact size rules out a directory that
    // the table doesn't mention.
    EXPECT_EQ(fs.directories().size(), 13u);
    EXPECT_EQ(fs.subdirectories().size(), 13u);
}

TEST(DriveContents, TreeOrder) {
    VornFilesystem fs(std::nullopt);
    EXPECT_EQ(fs.getSubdirs("C:\\"), (Names{"DOS", "WINDOWS", "PROGRAMME", "TEMP"}));
    EXPECT_EQ(fs.getSubdirs("C:\\WINDOWS"), (Names{"SYSTEM", "COMMAND", "TEMP", "FONTS", "HELP", "MEDIA"}));
    EXPECT_EQ(fs.getSubdirs("C:\\PROGRAMME"), (Names{"TOOLS", "GAMES"}));
    // A directory without subdirectories still needs its own empty list, because at() throws on a
    // missing key.
    EXPECT_TRUE(fs.subdirectories().at("C:\\DOS").empty());
}

TEST(DriveContents, SampleRows) {
    VornFilesystem fs(std::nullopt);
    // Rows are counted from 1 here, so row 7 reads index 6; at() throws if a row doesn't exist.
    auto entry = [&](const char* dir, std::size_t index) { return fs.directories().at(dir).at(index - 1); };
    EXPECT_EQ(entry("C:\\", 7), (VornFile{"COMMAND", "COM", 93890, "04-23-99", "10:22p", false}));
    EXPECT_EQ(entry("C:\\", 17), (VornFile{"MOUSE", "COM", 56408, "09-15-97", " 8:00a", false}));
    EXPECT_EQ(entry("C:\\", 30), (VornFile{"QL", "EXE", 131072, "01-12-84", "12:00p", false}));
    // Only the name is compared, since this row's size and time depend on the readme path given to
    // the constructor.
    EXPECT_EQ(entry("C:\\", 31).fullName(), "README.TXT");
    EXPECT_EQ(entry("C:\\", 34), (VornFile{"PROGRAMME", "", 0, "03-15-00", " 2:11p", true}));
    EXPECT_EQ(entry("C:\\DOS", 43), (VornFile{"COUNTRY", "SYS", 27094, "04-23-99", "10:22p", false}));
    EXPECT_EQ(entry("C:\\WINDOWS", 1), (VornFile{".", "", 0, "05-12-99", " 4:24p", true}));
    EXPECT_EQ(entry("C:\\WINDOWS", 30), (VornFile{"README", "TXT", 28637, "04-23-99", "10:22p", false}));
    EXPECT_EQ(entry("C:\\WINDOWS\\SYSTEM", 12), (VornFile{"DURNE", "DLL", 666, "06-06-99", " 6:06a", false}));
    EXPECT_EQ(entry("C:\\WINDOWS\\TEMP", 3), (VornFile{"~DF4E2A", "TMP", 0, "01-08-01", " 3:42p", false}));
    EXPECT_EQ(entry("C:\\WINDOWS\\MEDIA", 8),
              (VornFile{"PASSPORT", "MID", 34498, "04-23-99", "10:22p", false}));
    EXPECT_EQ(entry("C:\\PROGRAMME\\TOOLS", 6), (VornFile{"NC", "EXE", 279162, "06-20-96", "12:00p", false}));
    EXPECT_EQ(entry("C:\\PROGRAMME\\GAMES", 4),
              (VornFile{"DOOM", "WAD", 4196020, "12-10-93", " 4:00p", false}));
    EXPECT_EQ(entry("C:\\TEMP", 2), (VornFile{"..", "", 0, "05-12-99", " 4:22p", true}));
    // The listing columns rely on these widths: an hour below ten carries a leading blank, as in "
    // 8:00a". PROGRAMME is the one name allowed nine characters.
    for (const auto& [path, listing] : fs.directories()) {
        for (const auto& f : listing) {
            EXPECT_EQ(f.time.size(), 6u) << f.fullName();
            EXPECT_EQ(f.date.size(), 8u) << f.fullName();
            EXPECT_LE(f.name.size(), f.name == "PROGRAMME" ? 9u : 8u);
            EXPECT_LE(f.ext.size(), 3u);
            if (f.isDir) {
                EXPECT_EQ(f.size, 0);
            }
        }
    }
}

TEST(DriveContents, BuiltinTexts) {
    const std::pair<const char*, std::size_t> lengths[] = {
        {"MSDOS.SYS", 333},  {"AUTOEXEC.BAT", 194}, {"CONFIG.SYS", 137},  {"WIN.INI", 98},
        {"SYSTEM.INI", 154}, {"DETLOG.TXT", 549},   {"BOOTLOG.TXT", 607}, {"NETLOG.TXT", 447},
    };
    VornFilesystem fs(std::nullopt);
    // Equal to the number of rows above, so a ninth text can't be added without its length being
    // checked.
    ASSERT_EQ(DriveContents::builtinTexts().size(), 8u);
    for (const auto& [name, length] : lengths) {
        const auto text = fs.getFileContent(name);
        ASSERT_TRUE(text) << name;
        EXPECT_EQ(text->size(), length) << name;
        EXPECT_NE(text->back(), '\n') << name;
    }
    const std::string msdos = *fs.getFileContent("MSDOS.SYS");
    EXPECT_EQ(msdos.substr(0, 26), "[Paths]\nWinDir=C:\\WINDOWS\n");
    // The text is 333 bytes long, so this covers bytes 323 to 332, its very end.
    EXPECT_EQ(msdos.substr(msdos.size() - 10), std::string(10, 'x'));
    EXPECT_NE(fs.getFileContent("DETLOG.TXT")->find("\n  Checking: COM1, I/O=3F8, IRQ=4\n"),
              std::string::npos);
    EXPECT_NE(fs.getFileContent("AUTOEXEC.BAT")->find("SET BLASTER=A220 I7 D1 T4\n"), std::string::npos);
}

} // namespace
