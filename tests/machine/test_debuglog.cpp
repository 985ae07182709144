// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "DebugLog.hpp"
#include "SafeFile.hpp"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/pelmora-test-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::vector<std::string> lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

TEST(DebugLog, EntryFormat) {
    EXPECT_EQ(DebugLog::formatEntry(1797731520, "hello"), "[2026-12-20T01:52:00Z] hello\n");
}

TEST(DebugLog, StartLineThenMessagesAndRecreatedAfterDelete) {
    TempDir dir;
    const fs::path p = dir.path / "log";
    DebugLog log(p.string());
    auto first = lines(p);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(std::regex_match(first[0], std::regex(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] )")));
    EXPECT_EQ(first[1], "=== Pelmora Debug Log started (PID " + std::to_string(::getpid()) + ") ===");
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(p);
    log.log("again");
    auto after = lines(p);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0].find("] again"), std::string::npos);
}

TEST(DebugLog, EightThreadsWriteWholeLines) {
    TempDir dir;
    const fs::path p = dir.path / "log";
    DebugLog log(p.string(), false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                log.log("thread " + std::to_string(t) + " line " + std::to_string(i) + " end");
        });
    for (auto& th : threads)
        th.join();
    auto all = lines(p);
    ASSERT_EQ(all.size(), 1600u);
    const std::regex whole(R"(\[[^\]]+\] thread [0-7] line \d+ end)");
    for (const auto& l : all)
        ASSERT_TRUE(std::regex_match(l, whole)) << l;
}

TEST(DebugLog, NeverFollowsALinkOrReplacesAFile) {
    TempDir dir;
    const fs::path target = dir.path / "precious";
    { std::ofstream(target) << "keep me\n"; }
    const fs::path link = dir.path / "log";
    fs::create_symlink(target, link);
    DebugLog log(link.string(), false);
    log.log("should go to stderr");
    EXPECT_EQ(lines(target), std::vector<std::string>{"keep me"});
    EXPECT_TRUE(fs::is_symlink(link));
}

// Whatever stands at the log's path instead of a file of ours is left alone: the line goes to
// stderr, and at once (a FIFO nobody reads would otherwise hold every thread that logs).
TEST(DebugLog, AnythingButOurOwnPlainFileIsRefusedWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& log, const fs::path& other)> plant;
    };
    const Case cases[] = {
        {"FIFO nobody reads",
         [](const fs::path& log, const fs::path&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& log, const fs::path&) { fs::create_directory(log); }},
        {"second link to a file",
         [](const fs::path& log, const fs::path& other) { fs::create_hard_link(other, log); }},
        {"link to a file",
         [](const fs::path& log, const fs::path& other) { fs::create_symlink(other, log); }},
        {"file of another user",
         [](const fs::path& log, const fs::path&) {
             { std::ofstream(log) << "theirs\n"; }
             if (::geteuid() != 0 || ::chown(log.c_str(), 65534, 65534) != 0) fs::remove(log);
         }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path log = dir.path / "log", other = dir.path / "other";
        { std::ofstream(other) << "keep me\n"; }
        c.plant(log, other);
        if (!fs::exists(fs::symlink_status(log))) continue; // no other user to stand in
        DebugLog writer(log.string(), false);
        testing::internal::CaptureStderr();
        auto done = std::async(std::launch::async, [&writer] { writer.log("refused line"); });
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let the stuck open go on, so the test can end.
            const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
            done.wait();
            ::close(reader);
            testing::internal::GetCapturedStderr();
            ADD_FAILURE() << c.name << ": the log waited on the path";
            continue;
        }
        EXPECT_NE(testing::internal::GetCapturedStderr().find("] refused line\n"), std::string::npos)
            << c.name;
        EXPECT_EQ(lines(other), std::vector<std::string>{"keep me"}) << c.name;
        if (fs::is_regular_file(fs::symlink_status(log)) && !fs::equivalent(log, other)) {
            EXPECT_EQ(lines(log), std::vector<std::string>{"theirs"}) << c.name;
        }
    }
}

// A busy machine (two lines per speaker tone at warp 9) must not fill the disk: a full file
// becomes the older one and a new one starts, so at most two files of a few megabytes stay.
TEST(DebugLog, KeepsToTwoFilesOfAFewMegabytes) {
    TempDir dir;
    const fs::path p = dir.path / "log", older = dir.path / "log.1";
    DebugLog log(p.string(), false);
    const std::string filler(4000, '.');
    constexpr int kEntries = 5000; // some 20 MB
    for (int i = 0; i < kEntries; ++i)
        log.log("entry " + std::to_string(i) + " " + filler);
    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(fs::file_size(p), 8u << 20);
    EXPECT_LE(fs::file_size(older), 8u << 20);
    EXPECT_GE(fs::file_size(older), 1u << 20);
    // The newest entries, whole and in order, across the older file and the current one.
    std::vector<std::string> all = lines(older);
    for (auto& l : lines(p))
        all.push_back(std::move(l));
    const std::regex whole(R"(\[[^\]]+\] entry (\d+) \.{4000})");
    int expected = kEntries - static_cast<int>(all.size());
    for (const auto& l : all) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, whole)) << l.substr(0, 60);
        EXPECT_EQ(std::stoi(m[1]), expected++);
    }
    EXPECT_EQ(expected, kEntries);
}

// The test programs' main keeps their log out of the shared /tmp file.
TEST(DebugLog, ThisTestProgramLogsIntoTheTestsFolder) {
    EXPECT_EQ(DebugLog::shared().path(), (fs::path(PELMORA_TEST_LOG_DIR) / "Pelmora_debug.log").string());
    struct stat st {};
    ASSERT_EQ(::stat(PELMORA_TEST_LOG_DIR, &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

} // namespace
