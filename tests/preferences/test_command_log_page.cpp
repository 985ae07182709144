// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "CommandLogPage.hpp"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, gone afterwards; the real log is never touched.
struct TempFolder {
    fs::path dir;
    TempFolder() {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running at the same time apart, and the counter does
        // the same for tests within one process.
        dir = fs::temp_directory_path() /
              ("pelmora-logpage-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir);
    }
    ~TempFolder() { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
    void write(const char* name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are flushed before
        // a test reads the file. An existing file is replaced, not appended to.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
};

} // namespace

TEST(CommandLogPage, MissingOrEmptyShowsTheEmptyText) {
    TempFolder t;
    // Spelled out here to pin the wording; the later checks compare with the constant.
    EXPECT_EQ(CommandLogPage::read(t.path("pelm.log")).text, "(log file is empty or does not exist)");
    t.write("pelm.log", "");
    EXPECT_EQ(CommandLogPage::read(t.path("pelm.log")).text, CommandLogPage::kEmptyText);
    EXPECT_EQ(CommandLogPage::read(t.dir.string()).text, CommandLogPage::kEmptyText) << "a folder";
}

TEST(CommandLogPage, ShowsTheLinesAndDecodesBrokenTextLeniently) {
    TempFolder t;
    // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
    // and B is one. \xC3 opens a two-byte character, but \x28 is a plain "(" and cannot continue
    // it.
    const std::string lines = "2024-05-01 10:00:00\tDIR\t\n2024-05-01 10:00:05\tTYPE\tA\xFF"
                              "B \xC3\x28 \xE2\x82\xAC\n";
    t.write("pelm.log", lines);
    const auto r = CommandLogPage::read(t.path("pelm.log"));
    EXPECT_FALSE(r.shortened);
    // \xFF and the lone \xC3 each become one U+FFFD, the "(" after \xC3 survives, and the valid
    // three-byte euro sign passes through unchanged.
    EXPECT_EQ(r.text, "2024-05-01 10:00:00\tDIR\t\n2024-05-01 10:00:05\tTYPE\tA\xEF\xBF\xBD"
                      "B \xEF\xBF\xBD( \xE2\x82\xAC\n");
    // These bytes would encode U+D800, half of a surrogate pair, which UTF-8 forbids. Each of the
    // three bytes gets its own replacement mark.
    EXPECT_EQ(CommandLogPage::decodeLossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")
        << "surrogate";
    // A two-byte spelling of "/" (0x2F), which must be one byte in UTF-8.
    EXPECT_EQ(CommandLogPage::decodeLossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "overlong";
}

TEST(CommandLogPage, AHugeLogShowsItsNewestLinesFromALineStart) {
    TempFolder t;
    std::string log;
    // Lines with a five-digit number are 39 bytes long. 65536 is not a multiple of 39, so a plain
    // cut of the last 64 KiB would land inside a line.
    for (int i = 0; i < 20000; ++i)
        log += "2024-05-01 10:00:00\tECHO\tline " + std::to_string(i) + " \xC3\xA9\n";
    t.write("pelm.log", log);
    const auto r = CommandLogPage::read(t.path("pelm.log"), 64 * 1024);
    EXPECT_TRUE(r.shortened);
    // The extra 64 bytes leave room for the note put before the kept lines.
    EXPECT_LE(r.text.size(), 64u * 1024 + 64);
    // rfind with position 0 can match at the very start or not at all, so this is a prefix test.
    EXPECT_EQ(r.text.rfind(CommandLogPage::kOlderLinesNote, 0), 0u);
    const std::string body = r.text.substr(std::string(CommandLogPage::kOlderLinesNote).size());
    EXPECT_EQ(body.rfind("2024-05-01", 0), 0u) << "starts at a whole line";
    EXPECT_NE(body.find("line 19999 \xC3\xA9\n"), std::string::npos) << "ends with the newest";
    EXPECT_EQ(body.find("\xEF\xBF\xBD"), std::string::npos) << "no character cut in half";
}

TEST(CommandLogPage, AFifoAtThePathReadsAsEmptyWithoutWaiting) {
    TempFolder t;
    // A blocking open of a FIFO for reading waits until a writer appears. None does here, so such
    // an open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(t.path("pelm.log").c_str(), 0600), 0);
    EXPECT_EQ(CommandLogPage::read(t.path("pelm.log")).text, CommandLogPage::kEmptyText);
}

TEST(CommandLogPage, ClearDeletesOnlyTheFile) {
    TempFolder t;
    t.write("pelm.log", "x\n");
    CommandLogPage::clear(t.path("pelm.log"));
    EXPECT_FALSE(fs::exists(t.dir / "pelm.log"));
    CommandLogPage::clear(t.path("pelm.log")); // gone already: no harm
    fs::create_directory(t.dir / "folder");
    // The folder is empty on purpose: a plain remove call would delete it, while a folder with
    // contents would survive even without a check for its type.
    CommandLogPage::clear(t.path("folder"));
    EXPECT_TRUE(fs::is_directory(t.dir / "folder"));
    EXPECT_EQ(CommandLogPage::read(t.path("pelm.log")).text, CommandLogPage::kEmptyText);
}

TEST(CommandLogPage, HomeFolderAsTilde) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    // A slash at the end of the home path makes no difference, /home/anna merely shares leading
    // letters with /home/ann, and a home of "/" or "" shortens nothing.
    for (const Case c :
         {Case{"/home/ann/.config/Pelmora/pelm.log", "/home/ann", "~/.config/Pelmora/pelm.log"},
          Case{"/home/ann/.config/Pelmora/pelm.log", "/home/ann/", "~/.config/Pelmora/pelm.log"},
          Case{"/home/anna/pelm.log", "/home/ann", "/home/anna/pelm.log"},
          Case{"/tmp/pelm.log", "/", "/tmp/pelm.log"}, Case{"/tmp/pelm.log", "", "/tmp/pelm.log"}})
        EXPECT_EQ(CommandLogPage::abbreviateHome(c.path, c.home), c.shown);
}
