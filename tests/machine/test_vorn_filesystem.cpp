// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string_view>
#include <sys/time.h>
#include <unistd.h>

#include "VornFilesystem.hpp"

namespace {

namespace fsys = std::filesystem;

// Tests VornFilesystem from the outside: number and column formatting, path spelling, wildcards,
// deleting and copying, reset, and the texts behind file names. Every test works on its own
// instance, and changes to the drive stay in that instance's memory; only the readme tests touch a
// real file, which they write and date themselves. The wildcard matcher is also held against a
// slow but obvious reference on random input. Listings are mostly compared as full names in
// listing order, so a changed order fails as well as a missing row.
std::vector<std::string> names(const std::vector<VornFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files)
        out.push_back(f.fullName());
    return out;
}

using Names = std::vector<std::string>;

// The anchored match written as plainly as it reads: try every split at each star.
bool referenceMatch(std::string_view p, std::size_t i, std::string_view s, std::size_t j) {
    // A used-up pattern matches only if the name is used up too, which is what anchors the match
    // at the end.
    if (i >= p.size()) return j >= s.size();
    if (p[i] == '*') {
        if (i + 1 == p.size()) return true;
        // The bound is inclusive so that the star can also swallow the whole rest. For "*B"
        // against "AB", k = 0 fails on A and k = 1 matches.
        for (std::size_t k = j; k <= s.size(); ++k)
            if (referenceMatch(p, i + 1, s, k)) return true;
        return false;
    }
    // This has to come after the star case, because a star may still match nothing at the end of
    // the name, while '?' and letters need a character: "A?" doesn't match "A".
    if (j >= s.size()) return false;
    // Only the pattern's '?' is special; a '?' or '*' in the name is an ordinary character. Case
    // counts here.
    if (p[i] != '?' && p[i] != s[j]) return false;
    return referenceMatch(p, i + 1, s, j + 1);
}

// A readme file of our own, with a chosen text and modification time.
struct ReadmeFile {
    // The name depends on the process id alone, so two of these objects alive in one test share a
    // single file.
    fsys::path path = fsys::temp_directory_path() / ("pelmora-readme-" + std::to_string(::getpid()) + ".txt");
    ReadmeFile(const std::string& text, std::time_t modified) {
        // The unnamed stream closes at the end of this statement. The text is thus on disk before
        // the time is set, and no late write can move it again.
        std::ofstream(path, std::ios::binary) << text;
        const timeval times[2] = {{modified, 0}, {modified, 0}};
        ::utimes(path.c_str(), times);
    }
    // Removing a file that is already gone is no error, so two objects on the same path can both
    // clean up.
    ~ReadmeFile() { fsys::remove(path); }
};

// Turns local calendar fields into a time stamp. The tm fields count years from 1900 and months
// from 0, so March 2024 is stored as 124 and 2.
std::time_t localTime(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A negative value lets mktime work out whether summer time applies on that date; a fixed 0
    // would shift summer dates by an hour where it does.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The edges are the sign and the range: -999 must not gain a comma after the minus, and INT64_MIN
// has no positive counterpart in 64 bits, so simply negating it would overflow.
TEST(VornFormat, NumbersGroupByThousands) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0"},
        {666, "666"},
        {1000, "1,000"},
        {4196020, "4,196,020"},
        {1273356288, "1,273,356,288"},
        {-999, "-999"},
        {-4096, "-4,096"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(formatNumber(n), text) << n;
}

TEST(VornFormat, EntryColumns) {
    const VornFile dot{".", "", 0, "05-12-99", " 4:22p", true};
    const VornFile programme{"PROGRAMME", "", 0, "03-15-00", " 2:11p", true};
    const VornFile wad{"DOOM", "WAD", 4196020, "12-10-93", " 4:00p", false};
    const VornFile huge{"BIG", "BIN", 123456789012345678, "01-01-01", " 1:00a", false};
    // A name takes twelve columns: eight for the name, a blank, three for the extension. DOOM is
    // padded with four blanks before the separator, and PROGRAMME loses its last letter here but
    // keeps it in fullName.
    EXPECT_EQ(dot.dirName(), "." + std::string(11, ' '));
    EXPECT_EQ(programme.dirName(), "PROGRAMM    ");
    EXPECT_EQ(programme.fullName(), "PROGRAMME");
    EXPECT_EQ(wad.dirName(), "DOOM     WAD");
    EXPECT_EQ(wad.fullName(), "DOOM.WAD");
    // Sizes are set to the right in fourteen columns and <DIR> to the left in the same fourteen. A
    // longer number widens the column instead of losing digits.
    EXPECT_EQ(wad.dirSize(), "     4,196,020");
    EXPECT_EQ(dot.dirSize(), "<DIR>         ");
    EXPECT_EQ(huge.dirSize(), "123,456,789,012,345,678"); // never cut
}

// Hours 0 and 12 both read as 12, told apart by the a or p. Hour 15 becomes 3 with a blank before
// it, so the text stays six characters wide.
TEST(VornFormat, ReadmeTimeAndDateFromClockFields) {
    const std::tuple<int, int, std::string> times[] = {
        {0, 0, "12:00a"},  {0, 59, "12:59a"}, {9, 30, " 9:30a"},  {10, 22, "10:22a"},
        {12, 0, "12:00p"}, {15, 5, " 3:05p"}, {23, 59, "11:59p"},
    };
    for (const auto& [h, m, text] : times)
        EXPECT_EQ(VornFilesystem::timeText(h, m), text) << h << ":" << m;
    EXPECT_EQ(VornFilesystem::dateText(4, 22, 2026), "04-22-26");
    EXPECT_EQ(VornFilesystem::dateText(12, 1, 1999), "12-01-99");
    EXPECT_EQ(VornFilesystem::dateText(1, 8, 2000), "01-08-00");
}

// Letters go to upper case, slashes become backslashes, runs of them shrink to one and a trailing
// one is dropped, except that a bare drive always ends in its backslash. Nothing is resolved: ".."
// stays, and a relative name stays relative.
TEST(VornPaths, Normalise) {
    const std::pair<std::string, std::string> cases[] = {
        {"c:/dos", "C:\\DOS"},
        {"C:\\\\DOS\\", "C:\\DOS"},
        {"c:\\\\\\windows//system\\", "C:\\WINDOWS\\SYSTEM"},
        {"C:", "C:\\"},
        {"c:\\", "C:\\"},
        {"C:\\\\", "C:\\"},
        {"dos", "DOS"},
        {"C:\\DOS\\..", "C:\\DOS\\.."},
        {"\\", "\\"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(VornFilesystem::normalizePath(in), out) << in;
}

TEST(VornDrive, AnySpellingOfAPathReachesTheSameListing) {
    VornFilesystem fs(std::nullopt);
    const auto dos = names(fs.getFiles("C:\\DOS"));
    // Without this check, two empty listings would compare equal below and prove nothing.
    ASSERT_EQ(dos.size(), 43u);
    for (const char* p : {"c:/dos", "C:\\\\DOS", "c:\\dos\\", "C://dos/"})
        EXPECT_EQ(names(fs.getFiles(p)), dos) << p;
    EXPECT_EQ(names(fs.getFiles("C:")), names(fs.getFiles("C:\\")));
    EXPECT_TRUE(fs.getFiles("C:\\NOPE").empty());
    EXPECT_TRUE(fs.getFiles("DOS").empty()); // relative names are not resolved
}

TEST(VornDrive, WildcardsOverNameDotExtension) {
    VornFilesystem fs(std::nullopt);
    struct Case {
        const char* dir;
        const char* pattern;
        Names expected;
    };
    // Names are matched with their dot even when there is no extension. DOS is seen as "DOS.", so
    // "DOS" misses it, while "DOS?" finds it because the question mark takes the dot.
    const Case cases[] = {
        {"C:\\DOS", "EDIT", {}},
        {"C:\\DOS", "EDIT.*", {"EDIT.COM", "EDIT.HLP"}},
        {"C:\\DOS", "edit.*", {"EDIT.COM", "EDIT.HLP"}},
        {"C:\\DOS", "EDIT.CO?", {"EDIT.COM"}},
        {"C:\\DOS", "E?IT.COM", {"EDIT.COM"}},
        {"C:\\DOS", "EDIT?.COM", {}},
        {"C:\\DOS", "", {}},
        {"C:\\DOS", "*.HLP", {"EDIT.HLP", "QBASIC.HLP", "HELP.HLP", "DOSHELP.HLP"}},
        {"C:\\DOS", "*E*.H*", {"EDIT.HLP", "HELP.HLP", "DOSHELP.HLP"}},
        {"C:\\DOS", "Q*", {"QBASIC.EXE", "QBASIC.HLP"}},
        {"C:\\", "*.", {".", "..", "DOS", "WINDOWS", "PROGRAMME", "TEMP"}},
        {"C:\\", "DOS", {}},
        {"C:\\", "DOS.*", {"DOS"}},
        {"C:\\", "DOS?", {"DOS"}},
        {"C:\\", "..", {"."}}, // "." is matched as "..", the parent entry as "..."
        {"C:\\WINDOWS\\TEMP", "~*", {"~DF4E2A.TMP", "~WRS0003.TMP"}},
    };
    // The pattern is passed as a string even when empty, and an empty pattern matches nothing;
    // leaving the argument out lists the whole directory.
    for (const auto& c : cases)
        EXPECT_EQ(names(fs.getFiles(c.dir, std::string(c.pattern))), c.expected) << c.dir << " " << c.pattern;
    // "*.*" and "*" list everything, dot entries and directories included.
    EXPECT_EQ(fs.getFiles("C:\\", std::string("*.*")).size(), 35u);
    EXPECT_EQ(fs.getFiles("C:\\", std::string("*")).size(), 35u);
}

TEST(VornWildcard, MatchesTheRecursiveDefinition) {
    std::mt19937 rng(7);
    const std::string alphabet = "AB.*?";
    // Draws from the first few characters of the alphabet: 3 gives only A, B and the dot, 5 adds
    // the wildcards. Length 0 is possible, so empty patterns and empty names are tried too.
    auto randomText = [&](std::size_t maxLen, std::size_t letters) {
        std::string s(std::uniform_int_distribution<std::size_t>(0, maxLen)(rng), ' ');
        for (char& c : s)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, letters - 1)(rng)];
        return s;
    };
    for (int n = 0; n < 20000; ++n) {
        const std::string p = randomText(8, 5);
        const std::string s = randomText(9, n % 2 ? 3 : 5); // names with and without '*' and '?'
        ASSERT_EQ(VornFilesystem::matchWildcard(p, s), referenceMatch(p, 0, s, 0))
            << "pattern '" << p << "' name '" << s << "'";
    }
}

TEST(VornWildcard, ManyStarsAnswerAtOnce) {
    // Plain recursion tries every split of the name between the stars: far too many to finish.
    const std::string stars(60, '*');
    EXPECT_FALSE(VornFilesystem::matchWildcard(stars + "Z", "SMARTDRV.EXE"));
    EXPECT_TRUE(VornFilesystem::matchWildcard(stars + "E", "SMARTDRV.EXE"));
    // The name has 200 places for the X but no Q, so the matcher must give up without trying each
    // place against each star.
    EXPECT_FALSE(VornFilesystem::matchWildcard(stars + "X" + stars + "Q", std::string(200, 'X')));
    VornFilesystem fs(std::nullopt);
    EXPECT_TRUE(fs.getFiles("C:\\DOS", stars + "#" + stars).empty());
    EXPECT_EQ(fs.getFiles("C:\\DOS", "E" + stars + ".COM").size(), 1u);
}

TEST(VornDrive, DeletingHidesAndTheOldestDeletionComesBack) {
    VornFilesystem fs(std::nullopt);
    // Directory and name are given in lower case on purpose: the deletion is stored under the
    // normalised upper-case path, which is why the next call counts as the same one.
    fs.deleteFile("c:\\", "readme.txt");
    fs.deleteFile("C:\\", "README.TXT"); // already there: no second place
    EXPECT_EQ(fs.deletedFiles().size(), 1u);
    EXPECT_EQ(fs.deletedFiles().front(), "C:\\README.TXT");
    EXPECT_FALSE(fs.fileExists("C:\\", "README.TXT"));
    EXPECT_EQ(fs.getFiles("C:\\").size(), 34u);
    EXPECT_EQ(fs.countFiles("C:\\", "*.TXT").count, 3);
    EXPECT_TRUE(fs.dirExists("C:\\"));
    // Names nobody bears still take places.
    for (int i = 0; i < 199; ++i)
        fs.deleteFile("C:\\TEMP", "GHOST" + std::to_string(i));
    // README.TXT and the 199 made-up names fill exactly the 200 places, so it is still hidden; the
    // next deletion pushes it out as the oldest.
    EXPECT_FALSE(fs.fileExists("C:\\", "README.TXT"));
    fs.deleteFile("C:\\TEMP", "ONEMORE");
    EXPECT_EQ(fs.deletedFiles().size(), VornFilesystem::maxDeletes);
    EXPECT_TRUE(fs.fileExists("C:\\", "README.TXT"));
    EXPECT_EQ(fs.deletedFiles().front(), "C:\\TEMP\\GHOST0");
}

TEST(VornDrive, DeleteFilesCountsFilesOnly) {
    VornFilesystem fs(std::nullopt);
    // Of the 35 rows, six are directories, counting the two dot entries, which leaves 29 files.
    EXPECT_EQ(fs.deleteFiles("C:\\", "*.*"), 29);
    EXPECT_EQ(names(fs.getFiles("C:\\")), (Names{".", "..", "DOS", "WINDOWS", "PROGRAMME", "TEMP"}));
    EXPECT_EQ(fs.deleteFiles("C:\\", "*.*"), 0);
    EXPECT_EQ(fs.deleteFiles("C:\\DOS", "*.COM"), 13);
    // The 43 rows hold two dot entries and 41 files; 13 of those are gone.
    EXPECT_EQ(fs.countFiles("C:\\DOS", "*.*").count, 28);
    EXPECT_EQ(fs.deleteFiles("C:\\NOWHERE", "*.*"), 0);
}

TEST(VornDrive, CopyAppendsUndeletesAndMayCreateAListing) {
    VornFilesystem fs(std::nullopt);
    const VornFile edit = fs.countFiles("C:\\DOS", "EDIT.COM").files.at(0);
    fs.copyFile(edit, "c:\\");
    const auto root = fs.getFiles("C:\\");
    ASSERT_EQ(root.size(), 36u);
    EXPECT_EQ(root.back(), edit); // after the subdirectory entries

    // Same name: the listing keeps its own entry and a deleted one comes back.
    const VornFile other{"COUNTRY", "SYS", 1, "01-01-01", " 1:00a", false};
    // The entry is deleted first so that the copy has something to bring back. The copy claims
    // size 1, yet the listing's own 27094 must survive, and no second row may appear.
    fs.deleteFile("C:\\", "COUNTRY.SYS");
    fs.copyFile(other, "C:\\");
    const auto country = fs.countFiles("C:\\", "COUNTRY.SYS");
    ASSERT_EQ(country.count, 1);
    EXPECT_EQ(country.files[0].size, 27094);
    EXPECT_EQ(fs.getFiles("C:\\").size(), 36u);

    // The target is taken as a directory whatever it looks like, so B.TXT becomes a listing. It
    // holds just the copied file, without dot entries, and isn't added to the root's
    // subdirectories.
    fs.copyFile(edit, "C:\\B.TXT");
    EXPECT_TRUE(fs.dirExists("C:\\B.TXT"));
    EXPECT_EQ(names(fs.getFiles("C:\\B.TXT")), (Names{"EDIT.COM"}));
    EXPECT_EQ(fs.getSubdirs("C:\\"), (Names{"DOS", "WINDOWS", "PROGRAMME", "TEMP"}));
    EXPECT_TRUE(fs.getSubdirs("C:\\B.TXT").empty());
}

TEST(VornDrive, ResetForgetsEveryChange) {
    VornFilesystem fs(std::nullopt);
    fs.volumeLabel = "MYDISK     ";
    fs.deleteFiles("C:\\DOS", "*.*");
    // Adds a fourteenth listing, so that the count of 13 after the reset shows it was dropped.
    fs.copyFile(VornFile{"X", "Y", 1, "01-01-01", " 1:00a", false}, "C:\\NEW");
    fs.reset();
    EXPECT_EQ(fs.volumeLabel, "MS-DOS");
    EXPECT_TRUE(fs.deletedFiles().empty());
    EXPECT_EQ(fs.getFiles("C:\\DOS").size(), 43u);
    EXPECT_FALSE(fs.dirExists("C:\\NEW"));
    EXPECT_EQ(fs.directories().size(), 13u);
}

TEST(VornDrive, FixedFigures) {
    VornFilesystem fs(std::nullopt);
    EXPECT_EQ(fs.volumeLabel, "MS-DOS");
    EXPECT_EQ(fs.serialNumber, "1830-AZF7");
    EXPECT_EQ(fs.totalDiskSpace, 2147155968);
    EXPECT_EQ(fs.freeDiskSpace, 1273356288);
    EXPECT_EQ(VornFilesystem::maxDeletes, 200u);
}

TEST(VornContent, DecidedByTheEndOfTheName) {
    VornFilesystem fs(std::nullopt);
    const auto sys = fs.getFileContent("SYSTEM.INI");
    ASSERT_TRUE(sys);
    EXPECT_EQ(fs.getFileContent("c:\\windows\\system.ini"), sys);
    // The path need not exist on the drive, or even name its letter; only the end of the name is
    // looked at.
    EXPECT_EQ(fs.getFileContent("D:\\ANYWHERE\\SYSTEM.INI"), sys);
    EXPECT_NE(fs.getFileContent("WIN.INI"), sys);
    // No separator is required before the matching end, so DARWIN.INI gets the text of WIN.INI.
    EXPECT_EQ(fs.getFileContent("DARWIN.INI"), fs.getFileContent("WIN.INI"));
    for (const char* none : {"IO.SYS", "COMMAND.COM", "NDISLOG.TXT", "", "MSDOS.SYS.BAK"})
        EXPECT_FALSE(fs.getFileContent(none)) << none;
    EXPECT_FALSE(fs.getFileContent("README.TXT")); // no readme resource
}

TEST(VornReadme, EntryFollowsTheResourceFile) {
    const std::string text = "Caf\xC3\xA9 \xE2\x82\xAC\n\tline two\n\xE2\x94\x80";
    ReadmeFile readme(text, localTime(2024, 3, 7, 15, 5));
    VornFilesystem fs(readme.path);
    const auto root = fs.getFiles("C:\\");
    ASSERT_EQ(root.size(), 35u);
    // The size counts the bytes of the UTF-8 file, 23 here, not the 18 bytes of the converted text
    // that getFileContent returns.
    EXPECT_EQ(root[30], (VornFile{"README", "TXT", static_cast<std::int64_t>(text.size()), "03-07-24",
                                  " 3:05p", false}));
    EXPECT_EQ(root[29].fullName(), "QL.EXE");
    EXPECT_EQ(root[31].fullName(), "DOS");
    // Code page 437 bytes: e acute is 130, the euro sign has none, the box line is 196.
    EXPECT_EQ(fs.getFileContent("readme.txt"), std::string("Caf\x82 ?\n\tline two\n\xC4"));
    EXPECT_EQ(fs.getFileContent("C:\\WINDOWS\\README.TXT"), fs.getFileContent("README.TXT"));
    // The attributes are read again at every rebuild.
    ReadmeFile later("x", localTime(2025, 12, 31, 0, 9));
    // The second object has overwritten the same path, so the rebuild finds one byte and the new
    // date without being given another path.
    fs.reset();
    EXPECT_EQ(fs.getFiles("C:\\")[30], (VornFile{"README", "TXT", 1, "12-31-25", "12:09a", false}));
}

TEST(VornReadme, AbsentResourceGivesTheFixedAttributes) {
    VornFilesystem fs(fsys::path("/nonexistent/pelmora/readme.txt"));
    // The row stays in its place with size 0 and a fixed date, so the file is listed and exists
    // although it has no text to show.
    EXPECT_EQ(fs.getFiles("C:\\")[30], (VornFile{"README", "TXT", 0, "04-22-26", " 1:00p", false}));
    EXPECT_FALSE(fs.getFileContent("README.TXT"));
    EXPECT_TRUE(fs.fileExists("C:\\", "README.TXT"));
}

TEST(VornReadme, BundleTextIsPlainAndFitsTheScreen) {
    VornFilesystem fs; // the bundle laid out next to the test binary
    const auto text = fs.getFileContent("README.TXT");
    ASSERT_TRUE(text) << "readme.txt missing from the resource bundle";
    // The row counts file bytes and the text has been converted, so the two agree only if each
    // character took a single byte in the file.
    EXPECT_EQ(static_cast<std::size_t>(fs.getFiles("C:\\")[30].size), text->size());
    std::size_t start = 0;
    // The bound is inclusive and a missing line break is clamped to the text's length, so a last
    // line without one is checked too. For "AB\nC" the lines start at 0 and 3, and the next start,
    // 5, ends the loop.
    while (start <= text->size()) {
        const auto end = std::min(text->find('\n', start), text->size());
        const std::string line = text->substr(start, end - start);
        EXPECT_LE(line.size(), 80u) << line;
        // Unsigned, so that bytes above 127 don't turn negative; tabs and carriage returns fail
        // the test as well.
        for (unsigned char c : line)
            EXPECT_TRUE(c >= 32 && c < 127) << "byte " << int(c) << " in " << line;
        start = end + 1;
    }
}

} // namespace
