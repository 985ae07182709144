// SPDX-License-Identifier: GPL-2.0-or-later
// The floppy's contents, listing orders and documents.
#include <gtest/gtest.h>

#include "RandomSource.hpp"
#include "atari/GemFloppy.hpp"
#include "atari/GemSession.hpp"

namespace {

// Pins down what the floppy holds and how it is shown: gemListing gives a folder's entries in one
// of four orders, gemF builds an entry from a file name, gemDateKey makes its date comparable,
// gemDocumentLines yields its text and GemSession::textLine its row in a window. Names, sizes and
// texts are written out here, so a change to the stored tables needs the same change in these
// tests. Checks that pick rows by index, such as root[9], rely on the name order.
std::vector<std::string> names(const std::vector<VornFile>& list) {
    std::vector<std::string> out;
    for (const VornFile& f : list)
        out.push_back(f.fullName());
    return out;
}

using Names = std::vector<std::string>;

// Folders come before files in each order. Dates run from newest to oldest and sizes from largest
// to smallest, with BASIC.PRG at 141012 bytes ahead of README.TXT at 2210; type goes by extension
// and then by name. A path must be in capitals and end in a backslash, and one that matches no
// folder gives an empty list.
TEST(GemFloppy, ListingOrders) {
    const struct {
        const char* path;
        GemSort sort;
        Names expected;
    } cases[] = {
        {"A:\\",
         GemSort::name,
         {"AUTO", "GAMES", "GRAPHICS", "UTILITY", "1ST_WORD.PRG", "BASIC.PRG", "CONTROL.ACC", "DESKTOP.INF",
          "EMULATOR.ACC", "README.TXT"}},
        {"A:\\",
         GemSort::date,
         {"UTILITY", "GAMES", "GRAPHICS", "AUTO", "README.TXT", "DESKTOP.INF", "1ST_WORD.PRG", "BASIC.PRG",
          "CONTROL.ACC", "EMULATOR.ACC"}},
        {"A:\\",
         GemSort::size,
         {"AUTO", "GAMES", "GRAPHICS", "UTILITY", "BASIC.PRG", "1ST_WORD.PRG", "CONTROL.ACC", "EMULATOR.ACC",
          "README.TXT", "DESKTOP.INF"}},
        {"A:\\",
         GemSort::type,
         {"AUTO", "GAMES", "GRAPHICS", "UTILITY", "CONTROL.ACC", "EMULATOR.ACC", "DESKTOP.INF",
          "1ST_WORD.PRG", "BASIC.PRG", "README.TXT"}},
        {"A:\\GRAPHICS\\", GemSort::size, {"DEGAS.PRG", "NEOCHROM.PRG", "FUJI.PI3", "ROBOT.PI3"}},
        {"A:\\GAMES\\",
         GemSort::name,
         {"CHESS.PRG", "HISCORE.DAT", "MIDIMAZE.PRG", "RAZUDEV.PRG", "RIDEVORE.PRG"}},
        {"B:\\GAMES\\",
         GemSort::name,
         {"CHESS.PRG", "HISCORE.DAT", "MIDIMAZE.PRG", "RAZUDEV.PRG", "RIDEVORE.PRG"}},
        {"A:\\AUTO\\", GemSort::date, {"CACHE080.PRG", "FOLDR100.PRG"}},
        {"A:\\UTILITY\\", GemSort::type, {"RAMDISK.PRG", "SETCLOCK.PRG", "DISKCOPY.TOS", "ARC.TTP"}},
        {"A:\\GAMES", GemSort::name, {}},
        {"a:\\", GemSort::name, {}},
        {"C:\\", GemSort::name, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(gemListing(c.path, c.sort)), c.expected) << c.path << " " << static_cast<int>(c.sort);
}

TEST(GemFloppy, TheRootHoldsItsBytes) {
    const auto root = gemListing("A:\\", GemSort::name);
    std::int64_t bytes = 0;
    int folders = 0;
    for (const VornFile& f : root) {
        bytes += f.size;
        folders += f.isDir;
    }
    EXPECT_EQ(bytes, 232982);
    EXPECT_EQ(folders, 4);
    EXPECT_EQ(gemFloppy().size(), 5u);
    const VornFile& readme = root.back();
    EXPECT_EQ(readme.name, "README");
    EXPECT_EQ(readme.ext, "TXT");
    EXPECT_EQ(readme.date, "02-17-88");
    EXPECT_EQ(readme.time, "04:05 pm");
}

// The name is cut at its first dot, so A.B.C becomes A and B.C, and a name without a dot has an
// empty extension.
TEST(GemFloppy, EntriesFromTheirNames) {
    const VornFile f = gemF("DISKCOPY.TOS", 9216, "07-07-86", "05:30 pm");
    EXPECT_EQ(f.name, "DISKCOPY");
    EXPECT_EQ(f.ext, "TOS");
    EXPECT_FALSE(f.isDir);
    const VornFile plain = gemF("NOTES", 5, "01-01-88", "01:00 am");
    EXPECT_EQ(plain.name, "NOTES");
    EXPECT_EQ(plain.ext, "");
    const VornFile two = gemF("A.B.C", 5, "", "");
    EXPECT_EQ(two.name, "A");
    EXPECT_EQ(two.ext, "B.C");
}

// A date written month-day-year becomes the number yymmdd: 02-17-88 gives 88 * 10000 + 2 * 100 +
// 17 = 880217. Anything but three numeric parts gives 0, though empty parts between dashes are
// skipped first.
TEST(GemFloppy, DateKeys) {
    auto key = [](const char* date) {
        VornFile f;
        f.date = date;
        return gemDateKey(f);
    };
    EXPECT_EQ(key("02-17-88"), 880217);
    EXPECT_EQ(key("11-21-87"), 871121);
    EXPECT_GT(key("02-17-88"), key("11-21-87"));
    EXPECT_EQ(key("02-17"), 0);
    EXPECT_EQ(key("02-xx-88"), 0);
    EXPECT_EQ(key(""), 0);
    EXPECT_EQ(key("-02--17-88-"), 880217);
}

TEST(GemFloppy, AnUndatedEntrySortsLastByDate) {
    // The listing sorts the stored tables only; the key rule itself puts 0 last.
    VornFile a = gemF("A.TXT", 1, "01-01-85", ""), b = gemF("B.TXT", 1, "sometime", "");
    EXPECT_GT(gemDateKey(a), gemDateKey(b));
}

TEST(GemFloppy, TheTwoTextFilesAndTheJumbleOfTheRest) {
    // One generator serves the whole test; its state moves on with each jumble, which is why the
    // same file reads differently the second time.
    RandomSource random(3);
    const auto readme = gemDocumentLines(gemF("README.TXT", 2210, "", ""), random);
    ASSERT_EQ(readme.size(), 12u);
    EXPECT_EQ(readme[0], "ST-DISK  Version 1.2");
    EXPECT_EQ(readme[2], "");
    EXPECT_EQ(readme[6], "AUTO\\      boot-time helpers");
    EXPECT_EQ(readme[11], "Have fun with your ATARI ST!");
    const auto inf = gemDocumentLines(gemF("DESKTOP.INF", 474, "", ""), random);
    ASSERT_EQ(inf.size(), 15u);
    EXPECT_EQ(inf[5], "#W 00 00 08 01 26 15 08 A:\\*.*@");
    EXPECT_EQ(inf[9], "#T 00 03 02 FF   TRASH@ @");
    EXPECT_EQ(inf[14], "#P 03 04   *.TTP@ @");

    const VornFile hiscore = gemF("HISCORE.DAT", 128, "", "");
    const auto first = gemDocumentLines(hiscore, random);
    const auto second = gemDocumentLines(hiscore, random);
    ASSERT_EQ(first.size(), 18u);
    ASSERT_EQ(second.size(), 18u);
    EXPECT_NE(first, second);
    for (const auto& line : first) {
        EXPECT_GE(line.size(), 30u);
        EXPECT_LE(line.size(), 78u);
        for (char c : line) {
            EXPECT_GE(static_cast<unsigned char>(c), 0x21);
            EXPECT_LE(static_cast<unsigned char>(c), 0xFE);
        }
    }
}

TEST(GemFloppy, TextViewLines) {
    const auto root = gemListing("A:\\", GemSort::name);
    // The columns are 3 for the mark, 9 for the name, 3 for the extension and 8 for the size, then
    // date and time of 8 each after two spaces: 43 in all.
    EXPECT_EQ(GemSession::textLine(root[9]), "   README   TXT    2210  02-17-88  04:05 pm");
    // A folder's size stays blank. The space after \x04 also ends the hex escape, which would
    // otherwise take the A of AUTO as a digit.
    EXPECT_EQ(GemSession::textLine(root[0]), " \x04 AUTO" + std::string(18, ' ') + "03-14-87  10:12 am");
    EXPECT_EQ(GemSession::textLine(root[5]), "   BASIC    PRG  141012  11-20-85  09:00 am");
    for (const auto& [path, entries] : gemFloppy())
        for (const VornFile& f : entries)
            EXPECT_EQ(GemSession::textLine(f).size(), 43u) << f.fullName();
    const VornFile huge = gemF("VERYLONGNAME.TEXT", 123456789, "01-01-88", "01:00 am");
    // Name and extension are cut to 9 and 3 characters, but a size of nine digits is printed whole
    // and makes the row 44 wide.
    EXPECT_EQ(GemSession::textLine(huge), "   VERYLONGNTEX123456789  01-01-88  01:00 am");
}

} // namespace
