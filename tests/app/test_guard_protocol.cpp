// SPDX-License-Identifier: GPL-2.0-or-later
// What the application and its show guard say to each other: the reader of the stream, the note
// for the next launch, and the real pelmora-guard with this test as its application.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GuardProcess.hpp"
#include "GuardProtocol.hpp"
#include "GuardTestEnvironment.hpp"

namespace {

using GuardProtocol::Reader;
using Event = Reader::Event;

// The defaults give a block the reader accepts, and other tests edit its literal text ("pid 4242",
// "lock 1", "/home"), so changing a default means changing those edits too. A folder that cannot
// be sent makes the result empty.
std::string orders(std::uint32_t pid = 4242, bool lock = true,
                   const std::string& folder = "/home/u/.config/Pelmora") {
    GuardProtocol::Orders o;
    o.appPid = pid;
    o.lock = lock;
    o.markerFolder = folder;
    return GuardProtocol::encode(o);
}

// Everything the reader made of `chunks`, then of the stream's end when `end` is set.
std::vector<Event> readAll(Reader& reader, const std::vector<std::string>& chunks, bool end) {
    // One chunk can yield several events or none, so the flat list keeps their order but not which
    // chunk caused them. With `end` set, the last entry is always the answer of endOfStream().
    std::vector<Event> events;
    for (const std::string& chunk : chunks)
        for (Event e : reader.feed(chunk))
            events.push_back(e);
    if (end) events.push_back(reader.endOfStream());
    return events;
}

// Feeding the stream this way puts a chunk boundary between every two characters, so the reader
// has to carry partial lines from one feed to the next.
std::vector<std::string> bytewise(const std::string& text) {
    std::vector<std::string> out;
    for (char c : text)
        out.emplace_back(1, c);
    return out;
}

TEST(GuardReader, TheStreamEndsCleanOrWithTheApplicationGone) {
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        bool end;
        std::vector<Event> events;
    };
    const std::string o = orders();
    const std::string clean(GuardProtocol::kCleanEnd);
    // When `end` is true, the final expected event comes from endOfStream(), not from a chunk. The
    // first case therefore lists cleanEnd twice: once when the line arrives, and once more when
    // the stream closes after it.
    const Case cases[] = {
        {"orders, then the clean end", {o, clean}, true, {Event::orders, Event::cleanEnd, Event::cleanEnd}},
        {"both in one piece", {o + clean}, false, {Event::orders, Event::cleanEnd}},
        {"byte by byte", bytewise(o + clean), false, {Event::orders, Event::cleanEnd}},
        {"the end mid-show", {o}, true, {Event::orders, Event::appGone}},
        {"the end in the middle of the clean line", {o, "clea"}, true, {Event::orders, Event::appGone}},
        {"the end before the orders were whole", {o.substr(0, 20)}, true, {Event::noShow}},
        {"no bytes at all", {}, true, {Event::noShow}},
        // Anything else after the orders: even a clean line then does not end the watch.
        {"other bytes, then the clean line", {o, "quit\n", clean}, true, {Event::orders, Event::appGone}},
        {"the clean line and more", {o, clean + "x"}, true, {Event::orders, Event::appGone}},
    };
    for (const Case& c : cases) {
        // A reader remembers what it has already seen, so each case needs a new one.
        Reader reader;
        EXPECT_EQ(readAll(reader, c.chunks, c.end), c.events) << c.what;
    }
}

TEST(GuardReader, OrdersArriveWhole) {
    Reader reader;
    // The space in the folder shows that the marker value runs to the end of its line instead of
    // stopping at the first blank.
    const std::string folder = "/home/a user/.config/Pelmora";
    ASSERT_EQ(readAll(reader, bytewise(orders(77, false, folder)), false), std::vector<Event>{Event::orders});
    EXPECT_EQ(reader.orders().appPid, 77u);
    EXPECT_FALSE(reader.orders().lock);
    EXPECT_EQ(reader.orders().markerFolder, folder);
    EXPECT_TRUE(orders(1, true, "/a\nb").empty()); // a folder no line can carry is not sent
}

TEST(GuardReader, OrdersThatAreNotOursAreRefused) {
    const std::string good = orders();
    // Makes one edit to a valid block, so a refusal can only come from that edit. `from` must
    // occur in the block: otherwise find() gives npos and replace() throws std::out_of_range.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string text;
    };
    // The large pid exceeds the 32-bit maximum of 4294967295. The NUL case passes the length 6
    // because a plain literal would stop at "/ho". The last two cases both exceed kMaxOrdersBytes:
    // one has its closing "end" line cut off and never finishes, the other is complete but still
    // too long.
    const Case cases[] = {
        {"another greeting", replaced("pelmora-guard 1", "pelmora-guard 2")},
        {"pid 0", replaced("pid 4242", "pid 0")},
        {"a pid with letters", replaced("pid 4242", "pid 42a")},
        {"a pid too large", replaced("pid 4242", "pid 99999999999")},
        {"no pid", replaced("pid 4242", "pid ")},
        {"lock neither 0 nor 1", replaced("lock 1", "lock yes")},
        {"a relative folder", replaced("marker /", "marker ")},
        {"a line more", replaced("lock 1\n", "lock 1\nlock 0\n")},
        {"a NUL byte", replaced("/home", std::string("/ho\0me", 6))},
        {"no end, too long",
         good.substr(0, good.size() - 4) + std::string(GuardProtocol::kMaxOrdersBytes, 'x')},
        {"too long with its end", replaced("/home", "/" + std::string(GuardProtocol::kMaxOrdersBytes, 'x'))},
    };
    for (const Case& c : cases) {
        Reader reader;
        // The clean line and the end of the stream follow the bad text, to show that nothing
        // arriving later turns refused orders into accepted ones.
        const std::vector<Event> events =
            readAll(reader, {c.text, std::string(GuardProtocol::kCleanEnd)}, true);
        // This has to stop the test on failure, because front() on an empty vector is undefined.
        ASSERT_FALSE(events.empty()) << c.what;
        EXPECT_EQ(events.front(), Event::refused) << c.what;
        EXPECT_EQ(std::count(events.begin(), events.end(), Event::orders), 0) << c.what;
        EXPECT_FALSE(reader.problem().empty()) << c.what;
    }
}

TEST(GuardMarker, WrittenOnceTakenOnce) {
    ScratchFolder scratch;
    // The test does not create this folder itself: the first take must cope without a note, and
    // the write must then succeed.
    const auto folder = scratch.path / "Pelmora";
    EXPECT_FALSE(GuardProtocol::takeMarker(folder));
    ASSERT_TRUE(GuardProtocol::writeMarker(folder, "Pelmora (PID 7) ended\n"));
    // Masking with perms::all leaves the nine rwx bits, which must be exactly 0600: readable and
    // writable by the owner alone.
    EXPECT_EQ(std::filesystem::status(folder / GuardProtocol::kMarkerFileName).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(GuardProtocol::takeMarker(folder), std::optional<std::string>("Pelmora (PID 7) ended\n"));
    EXPECT_FALSE(GuardProtocol::takeMarker(folder));
}

TEST(GuardMarker, NeverThroughALinkNorInAFolderOthersMayWrite) {
    ScratchFolder scratch;
    const auto folder = scratch.path / "Pelmora";
    // The mode of a new directory depends on the umask. Setting it to 0700 below makes sure that
    // the first refusal is due to the link and not to the folder's permissions.
    std::filesystem::create_directory(folder);
    const auto target = scratch.path / "elsewhere";
    { std::ofstream(target) << "keep"; }
    std::filesystem::create_symlink(target, folder / GuardProtocol::kMarkerFileName);
    // A planted link is no note; a note written later replaces the link, not what it points at.
    ::chmod(folder.c_str(), 0700);
    EXPECT_FALSE(GuardProtocol::takeMarker(folder));
    ASSERT_TRUE(GuardProtocol::writeMarker(folder, "x"));
    // is_symlink() looks at the entry itself without following it, so this sees whether the link
    // was replaced.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / GuardProtocol::kMarkerFileName));
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");

    ::chmod(folder.c_str(), 0777);
    // The note "x" has been written but not taken, so the empty take that follows comes from the
    // folder's mode and not from a lack of notes.
    EXPECT_FALSE(GuardProtocol::writeMarker(folder, "y"));
    EXPECT_FALSE(GuardProtocol::takeMarker(folder));
}

// ---- the real guard, with this test as its application ----

struct FakeApp {
    // Declared before `environment`, which is built from its path. Members are destroyed in
    // reverse, so the guard object goes first and the folder last.
    ScratchFolder scratch;
    GuardEnvironment environment{scratch.path};
    std::unique_ptr<GuardProcess> guard;
    std::string received;
    bool ended = false;

    // Returns void because ASSERT_TRUE can only be used in a function without a result.
    void start(const std::string& executable = PELMORA_GUARD_EXECUTABLE) {
        std::string why;
        guard = GuardProcess::spawn(executable, &why);
        ASSERT_TRUE(guard) << why;
    }
    // Reads until `want` has arrived or the guard closed its end; generous for a loaded machine.
    bool waitFor(const std::string& want) {
        // At most 600 polls of 100 ms, so about a minute of silence before giving up. `received`
        // is never cleared, so text that came in during an earlier wait still counts.
        for (int rounds = 0; rounds < 600 && received.find(want) == std::string::npos && !ended; ++rounds) {
            pollfd p{guard->fd(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            for (;;) {
                const GuardProcess::Read r = guard->read(received);
                // Keeps reading while there is data, so one wake-up drains everything available;
                // any other result leaves the inner loop, and only `end` stops the outer one.
                if (r == GuardProcess::Read::data) continue;
                ended = r == GuardProcess::Read::end;
                break;
            }
        }
        return received.find(want) != std::string::npos;
    }
    // The guard's exit status, once it has closed its end.
    int exitStatus() {
        // Waits for text the guard is not expected to send, so the wait normally finishes when the
        // guard closes its end. Only then is waitpid called, which blocks and reaps the child, so
        // this works once per guard.
        waitFor("\x01never");
        EXPECT_TRUE(ended);
        int status = -1;
        EXPECT_EQ(::waitpid(guard->pid(), &status, 0), guard->pid());
        // A death by signal is reported the way shells do it: signal 9 gives 137, which cannot be
        // confused with a normal exit of 0 or 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::filesystem::path folder() const { return scratch.path / "config" / "Pelmora"; }
    std::string log() const {
        std::ifstream in(scratch.path / "log" / "Pelmora_debug.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string orders(bool lock) const {
        // The leading :: selects the free function over this member of the same name. The pid is
        // this process's own, because the guard compares it with the sender's.
        return ::orders(static_cast<std::uint32_t>(::getpid()), lock, folder());
    }
};

TEST(GuardProcess, AfterACleanEndTheGuardLeavesWithoutDoingAnything) {
    FakeApp app;
    app.start();
    ASSERT_TRUE(app.guard->send(app.orders(true)));
    // Waiting for the ready line makes sure the orders were accepted before the clean end is sent.
    ASSERT_TRUE(app.waitFor(std::string(GuardProtocol::kReady)));
    ASSERT_TRUE(app.guard->send(GuardProtocol::kCleanEnd));
    // Ends only the sending direction; exitStatus() still reads from the channel until the guard
    // closes it.
    app.guard->endSending();
    EXPECT_EQ(app.exitStatus(), 0);
    EXPECT_FALSE(std::filesystem::exists(app.folder() / GuardProtocol::kMarkerFileName));
    EXPECT_EQ(app.log().find("Show guard"), std::string::npos) << app.log();
}

TEST(GuardProcess, WhenTheApplicationGoesMidShowTheGuardActsAndLeaves) {
    for (bool lock : {false, true}) {
        // A new instance per round gives each lock setting its own log and note, so nothing from
        // the first round can satisfy the second.
        FakeApp app;
        app.start();
        ASSERT_TRUE(app.guard->send(app.orders(lock)));
        ASSERT_TRUE(app.waitFor(std::string(GuardProtocol::kReady)));
        app.guard->closeChannel(); // as when the application dies: the stream ends, no clean line
        int status = -1;
        // exitStatus() cannot be used here, since it polls the channel that was just closed.
        // Waiting for the exit also means the log and the note are finished before they are read.
        ASSERT_EQ(::waitpid(app.guard->pid(), &status, 0), app.guard->pid());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << lock;
        const std::string log = app.log();
        const std::string pid = std::to_string(::getpid());
        EXPECT_NE(log.find("Show guard: Pelmora (PID " + pid + ") ended during a show without a clean end"),
                  std::string::npos)
            << log;
        // With no session bus and no locker command, every locker is asked and none locks.
        EXPECT_EQ(log.find("Show guard: no locker of this session locked the screen") != std::string::npos,
                  lock)
            << log;
        EXPECT_EQ(log.find("the screen is not locked") != std::string::npos, !lock) << log;
        EXPECT_NE(log.find("Show guard: no X server was there"), std::string::npos) << log;
        const auto note = GuardProtocol::takeMarker(app.folder());
        ASSERT_TRUE(note) << lock;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(note->rfind("Pelmora (PID " + pid + ")", 0), 0u) << *note;
    }
}

TEST(GuardProcess, TheGuardTrustsOnlyItsParentsSocket) {
    // Started through a shell that stays its parent, the socket's other end is not the parent.
    FakeApp app;
    const auto wrapper = app.scratch.path / "wrapper";
    {
        // The block closes the script before it is run; a file still open for writing may fail to
        // execute. Its `exit $?` keeps the shell alive as the parent and passes the guard's own
        // status on.
        std::ofstream out(wrapper);
        out << "#!/bin/sh\n\"" << PELMORA_GUARD_EXECUTABLE << "\" 2>/dev/null\nexit $?\n";
    }
    ::chmod(wrapper.c_str(), 0700);
    app.start(wrapper.string());
    app.guard->send(app.orders(true));
    EXPECT_EQ(app.exitStatus(), 2);
    // Nothing received means the ready line was not sent either.
    EXPECT_EQ(app.received, "");
    EXPECT_FALSE(std::filesystem::exists(app.folder() / GuardProtocol::kMarkerFileName));
}

TEST(GuardProcess, OrdersThatAreNotOursAreRefusedAndNothingIsGuarded) {
    FakeApp app;
    app.start();
    // The block is well formed, so the reader accepts it and the refusal comes from comparing PID
    // 1 with the actual sender. Unlike the wrapper case, the guard exits with 0 here.
    app.guard->send("pelmora-guard 1\npid 1\nlock 1\nmarker /\nend\n"); // not this process's pid
    EXPECT_EQ(app.exitStatus(), 0);
    EXPECT_EQ(app.received, "");
    EXPECT_NE(app.log().find("Show guard: orders for PID 1 came from PID"), std::string::npos) << app.log();
}

} // namespace
