#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "DebugLog.hpp"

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
    for (std::string l; std::getline(in, l);) out.push_back(l);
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
            for (int i = 0; i < 200; ++i) log.log("thread " + std::to_string(t) + " line " + std::to_string(i) + " end");
        });
    for (auto& th : threads) th.join();
    auto all = lines(p);
    ASSERT_EQ(all.size(), 1600u);
    const std::regex whole(R"(\[[^\]]+\] thread [0-7] line \d+ end)");
    for (const auto& l : all) ASSERT_TRUE(std::regex_match(l, whole)) << l;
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

} // namespace
