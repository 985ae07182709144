// SPDX-License-Identifier: GPL-2.0-or-later
// The application's launcher of the show guard on the Qt event loop: the handshake with the real
// guard, guards that never say they watch, the clean end with the process collected, and an
// application that goes away mid-show.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include <QTest>

#include "GuardTestEnvironment.hpp"
#include "QtShowGuard.hpp"

namespace {

constexpr int kDeadlineMilliseconds = 30000; // generous for a loaded machine

// This process's children, zombies included.
std::set<pid_t> children() {
    std::ifstream in("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    std::set<pid_t> pids;
    for (pid_t pid; in >> pid;)
        pids.insert(pid);
    return pids;
}

// The children started since `before`.
std::set<pid_t> startedSince(const std::set<pid_t>& before) {
    std::set<pid_t> now = children();
    for (pid_t pid : before)
        now.erase(pid);
    return now;
}

struct LauncherHost {
    ScratchFolder scratch;
    GuardEnvironment environment{scratch.path};
    std::optional<std::optional<std::string>> answer;

    GuardProtocol::Orders orders() const {
        GuardProtocol::Orders o;
        o.appPid = static_cast<std::uint32_t>(::getpid());
        o.lock = false; // nothing to lock with here anyway: no bus, no locker command
        o.markerFolder = scratch.path / "config" / "Pelmora";
        return o;
    }
    void start(QtShowGuard& guard) {
        guard.start(orders(), [this](std::optional<std::string> failure) {
            ASSERT_FALSE(answer) << "answered twice";
            answer = std::move(failure);
        });
    }
    bool answered() {
        return QTest::qWaitFor([this] { return answer.has_value(); }, kDeadlineMilliseconds);
    }
    std::string script(const std::string& name, const std::string& body) const {
        const auto path = scratch.path / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0700);
        return path.string();
    }
    bool marked() const {
        return std::filesystem::exists(orders().markerFolder / GuardProtocol::kMarkerFileName);
    }
};

TEST(QtShowGuard, TheRealGuardWatchesThenLeavesAtTheCleanEndAndIsCollected) {
    LauncherHost h;
    const std::set<pid_t> before = children();
    {
        QtShowGuard guard(PELMORA_GUARD_EXECUTABLE);
        h.start(guard);
        ASSERT_TRUE(h.answered());
        EXPECT_EQ(*h.answer, std::nullopt);
        EXPECT_EQ(startedSince(before).size(), 1u);
        guard.release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return startedSince(before).empty(); }, kDeadlineMilliseconds));
    }
    EXPECT_FALSE(h.marked());
}

TEST(QtShowGuard, AGuardThatDoesNotSayItWatchesIsNoGuard) {
    struct Case {
        const char* what;
        const char* body;
        const char* failure; // none: any reason (gone before or after its orders came)
    };
    const Case cases[] = {
        {"it ends at once", "exit 0\n", nullptr},
        {"it reads its orders and ends", "read line <&0\nexit 0\n", "it ended before it watched"},
        {"it answers something else", "echo hello >&0\nexec /bin/sleep 60\n",
         "it answered what it should not"},
    };
    for (const Case& c : cases) {
        LauncherHost h;
        const std::set<pid_t> before = children();
        QtShowGuard guard(h.script("guard", c.body));
        h.start(guard);
        ASSERT_TRUE(h.answered()) << c.what;
        ASSERT_TRUE(*h.answer) << c.what;
        if (c.failure) {
            EXPECT_EQ((*h.answer)->rfind(c.failure, 0), 0u) << c.what << ": " << **h.answer;
        }
        // Whatever it was, it is gone and collected.
        EXPECT_TRUE(QTest::qWaitFor([&] { return startedSince(before).empty(); }, kDeadlineMilliseconds))
            << c.what;
    }
    LauncherHost h;
    QtShowGuard missing((h.scratch.path / "nothing-here").string());
    h.start(missing);
    ASSERT_TRUE(h.answer && *h.answer);
    EXPECT_NE((*h.answer)->find("cannot be run"), std::string::npos) << **h.answer;
}

TEST(QtShowGuard, AnApplicationThatGoesAwayMidShowLeavesItToTheGuard) {
    LauncherHost h;
    const std::set<pid_t> before = children();
    pid_t guardPid = -1;
    {
        QtShowGuard guard(PELMORA_GUARD_EXECUTABLE);
        h.start(guard);
        ASSERT_TRUE(h.answered());
        ASSERT_EQ(*h.answer, std::nullopt);
        const std::set<pid_t> started = startedSince(before);
        ASSERT_EQ(started.size(), 1u);
        guardPid = *started.begin();
    } // the launcher goes without a clean end, as with the application
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.marked(); }, kDeadlineMilliseconds));
    int status = -1;
    ASSERT_EQ(::waitpid(guardPid, &status, 0), guardPid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
