// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QtUserDefaults.hpp"

namespace {

namespace fs = std::filesystem;

// Runs QtUserDefaults against real files in a temporary tree to pin down what it loads, what it
// writes back and when it must leave the disk alone. A test lays out the folder first, opens
// QtUserDefaults on the conf path, then compares the answers from memory with the bytes, names and
// modes on disk. Where a write must have got through, a second object on the same path reads it
// afresh. The tree is removed when its Folder goes, so objects using it are declared after it.
struct Folder {
    Folder() {
        // The process id keeps parallel test runs apart and the counter keeps folders within one
        // run apart: the first two end in "-0" and "-1".
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("pelmora-defaults-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path / "Pelmora");
        // The mode create_directories gives depends on the umask; replacing it makes every test
        // start from 0700.
        fs::permissions(path / "Pelmora", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~Folder() {
        // With an error code remove_all reports failure instead of throwing, which in a destructor
        // would end the whole test run.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path conf() const { return path / "Pelmora" / "Pelmora.conf"; }
    fs::path lock() const { return path / "Pelmora" / "Pelmora.conf.lock"; }
    fs::path path;
};

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The unnamed stream closes at the end of the statement, so the text is on disk before the caller
// goes on. An existing file is overwritten, not appended to.
void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Every name in the folder with what it is: a write that went anywhere shows here.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        // symlink_status describes the link itself, so a link replaced by a regular file would
        // show as a change of type.
        const auto st = fs::symlink_status(e.path());
        std::string what = std::to_string(static_cast<int>(st.type()));
        // Only regular files are opened, since opening a FIFO would block. Above 2 MB the size
        // stands in for the content, which keeps the 4 GB case out of memory, while the file of 1
        // MB and a byte is still compared byte by byte.
        if (st.type() == fs::file_type::regular)
            what += ":" + (fs::file_size(e.path()) > (2u << 20) ? std::to_string(fs::file_size(e.path()))
                                                                : slurp(e.path()));
        out.insert(e.path().filename().string() + "=" + what);
    }
    return out;
}

// The 60 differs from the values the tests set, such as 5 or 120, so an answer shows whether it
// came from the file or from a later call.
constexpr const char* kEarlierFile = "[General]\nPelmora_IdleTimeout=60\nPelmora_RelaunchedByUpdater=true\n";

// A file or lock path that breaks the rules: the defaults answer from memory, the constructor
// never blocks (a FIFO is never opened), and nothing on disk changes, the link's target least.
TEST(UserDefaults, HostileFilesLeaveTheDefaultsInMemoryAndTheDiskAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const Folder&)> setup;
    };
    const Case cases[] = {
        {"FIFO", [](const Folder& f) { ASSERT_EQ(::mkfifo(f.conf().c_str(), 0600), 0); }},
        {"symlink",
         [](const Folder& f) {
             // The target sits one level above the Pelmora folder, so a write through the link
             // would show only in the listing of the outer folder.
             put(f.path / "target", kEarlierFile);
             fs::create_symlink(f.path / "target", f.conf());
         }},
        {"folder", [](const Folder& f) { fs::create_directory(f.conf()); }},
        {"hard link",
         [](const Folder& f) {
             put(f.conf(), kEarlierFile);
             // The content is valid; the second name for the same file is all that sets this case
             // apart.
             fs::create_hard_link(f.conf(), f.path / "second-name");
         }},
        {"4 GB sparse file",
         [](const Folder& f) {
             put(f.conf(), kEarlierFile);
             // Growing the file leaves a hole that takes up hardly any disk space. The valid lines
             // at its start would give 60 if they were read.
             fs::resize_file(f.conf(), 4ull << 30);
         }},
        {"1 MB and a byte",
         [](const Folder& f) { put(f.conf(), std::string(kEarlierFile) + std::string(1 << 20, '#')); }},
        {"folder at the lock path",
         [](const Folder& f) {
             // In the three lock cases the conf file is a good one, so the refusal can come only
             // from what lies at the lock path.
             put(f.conf(), kEarlierFile);
             fs::create_directory(f.lock());
         }},
        {"FIFO at the lock path",
         [](const Folder& f) {
             put(f.conf(), kEarlierFile);
             ASSERT_EQ(::mkfifo(f.lock().c_str(), 0600), 0);
         }},
        {"symlink at the lock path",
         [](const Folder& f) {
             put(f.conf(), kEarlierFile);
             put(f.path / "target", "x");
             fs::create_symlink(f.path / "target", f.lock());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        c.setup(f);
        // Taken after the setup and before the constructor, so anything the constructor itself
        // creates, a lock file included, also counts as a change. Listings do not descend, hence
        // one for each level.
        const auto before = listing(f.path / "Pelmora");
        const auto outside = listing(f.path);
        QtUserDefaults defaults(f.conf());
        EXPECT_TRUE(defaults.memoryOnly());
        EXPECT_FALSE(defaults.integer("Pelmora_IdleTimeout")); // nothing read through it either
        defaults.setInteger("Pelmora_IdleTimeout", 5);
        defaults.setBoolean("Pelmora_RelaunchedByUpdater", true);
        // The file may also hold true for this key, so the false below shows that the removal won
        // over both the set value and the file.
        defaults.remove("Pelmora_RelaunchedByUpdater");
        defaults.setText("Pelmora_SettingsPane", "sound");
        EXPECT_EQ(defaults.integer("Pelmora_IdleTimeout"), 5);
        EXPECT_FALSE(defaults.boolean("Pelmora_RelaunchedByUpdater"));
        EXPECT_EQ(defaults.text("Pelmora_SettingsPane"), "sound");
        EXPECT_EQ(listing(f.path / "Pelmora"), before);
        EXPECT_EQ(listing(f.path), outside);
    }
}

// A file as the earlier versions wrote it loads; what is written loads again as it was set,
// through every escape, and the lines of other groups stay.
TEST(UserDefaults, EarlierFilesLoadAndEveryTextComesBackAsItWasSet) {
    Folder f;
    // One line for each form a value can take: bare, quoted because of a comma, with escapes, with
    // a doubled @, and a key in a foreign group.
    put(f.conf(), "[General]\n"
                  "Pelmora_IdleTimeout=300\n"
                  "Pelmora_RelaunchedByUpdater=true\n"
                  "Pelmora_SettingsPane=general\n"
                  "Pelmora_UpdateFeedURL=\"https://example.invalid/feed?a=1,b=2\"\n"
                  "Quoted=\"a \\\"b\\\" \\\\ c\\n\"\n"
                  "At=@@home\n"
                  "\n[Other]\nx=1\n");
    {
        QtUserDefaults defaults(f.conf());
        EXPECT_FALSE(defaults.memoryOnly());
        EXPECT_EQ(defaults.integer("Pelmora_IdleTimeout"), 300);
        EXPECT_TRUE(defaults.boolean("Pelmora_RelaunchedByUpdater"));
        EXPECT_EQ(defaults.text("Pelmora_SettingsPane"), "general");
        EXPECT_EQ(defaults.text("Pelmora_UpdateFeedURL"), "https://example.invalid/feed?a=1,b=2");
        // On disk the value has outer quotes, and its last escape is a backslash and an n, two
        // characters. Loading drops the quotes and turns that pair into one line break.
        EXPECT_EQ(defaults.text("Quoted"), "a \"b\" \\ c\n");
        EXPECT_EQ(defaults.text("At"), "@home");
        EXPECT_FALSE(defaults.text("x")); // another group's key is not ours
    }
    // Texts that a bare key=value line could lose or misread: an empty one, blanks at the ends,
    // separators, quotes, line breaks, a leading @, UTF-8 and control bytes.
    const std::string texts[] = {"plain",
                                 "",
                                 " padded ",
                                 "a=b;c,d",
                                 "quote \" and \\ back",
                                 "line\nbreak\ttab",
                                 "@at",
                                 "Grüße €",
                                 std::string("\x01\x1f", 2)};
    for (const std::string& t : texts) {
        {
            // The writer is gone before the reader opens the file, so the text can come only from
            // disk. All rounds share one file, so each write also has to carry the 300 along.
            QtUserDefaults defaults(f.conf());
            defaults.setText("Pelmora_SettingsPane", t);
        }
        QtUserDefaults again(f.conf());
        EXPECT_EQ(again.text("Pelmora_SettingsPane"), t);
        EXPECT_EQ(again.integer("Pelmora_IdleTimeout"), 300);
    }
    {
        QtUserDefaults defaults(f.conf());
        defaults.remove("Pelmora_RelaunchedByUpdater");
        defaults.setInteger("Pelmora_IdleTimeout", -1);
    }
    QtUserDefaults again(f.conf());
    // A removed key has no text at all, unlike the empty text in the list above, which came back
    // as a value.
    EXPECT_FALSE(again.text("Pelmora_RelaunchedByUpdater"));
    EXPECT_EQ(again.integer("Pelmora_IdleTimeout"), -1);
    const std::string text = slurp(f.conf());
    // rfind from position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(text.rfind("[General]\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n[Other]\nx=1\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(f.conf().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the file and its lock: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.path / "Pelmora"), fs::directory_iterator()), 2);
}

// A key another program wrote after our start survives our next write.
TEST(UserDefaults, AWriteKeepsWhatOthersWroteMeanwhile) {
    Folder f;
    QtUserDefaults defaults(f.conf());
    defaults.setInteger("Pelmora_IdleTimeout", 120);
    // Replaces the file behind the live object, adding a key that object has never seen. Writing
    // from its memory alone would drop the address.
    put(f.conf(), "[General]\nPelmora_IdleTimeout=120\nPelmora_UpdateFeedURL=https://example.invalid/f\n");
    defaults.setText("Pelmora_SettingsPane", "ghost");
    QtUserDefaults again(f.conf());
    EXPECT_EQ(again.text("Pelmora_UpdateFeedURL"), "https://example.invalid/f");
    EXPECT_EQ(again.text("Pelmora_SettingsPane"), "ghost");
    EXPECT_EQ(again.integer("Pelmora_IdleTimeout"), 120);
}

// What the file holds is never replaced by something the reader would refuse or the user
// did not allow: a read-only file stays, a file of exactly 1 MB that would grow stays. The
// change lives in memory, the next launch reads the file as it was, and cannotSave says why.
TEST(UserDefaults, ReadOnlyFilesAndFilesThatWouldGrowTooLargeAreLeftAsTheyAre) {
    // Exactly 1 MB, without a group header and with a value that must be quoted when written.
    std::string full = "Pelmora_IdleTimeout=60\nBig=a,";
    // The first two pieces take 29 bytes and the line break 1, so 1048546 letters fill the file to
    // exactly 1048576. Going from 60 to 5 saves one byte, but the header line adds 10 and the
    // quotes 2.
    full += std::string((1u << 20) - full.size() - 1, 'b') + "\n";
    ASSERT_EQ(full.size(), 1u << 20);
    struct Case {
        const char* name;
        std::string text;
        fs::perms mode;
        const char* why;
    };
    const Case cases[] = {
        {"read-only", kEarlierFile, fs::perms::owner_read, " is read-only, so it is left as it is"},
        {"exactly 1 MB", full, fs::perms::owner_read | fs::perms::owner_write,
         " would be larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        put(f.conf(), c.text);
        fs::permissions(f.conf(), c.mode, fs::perm_options::replace);
        {
            QtUserDefaults defaults(f.conf());
            EXPECT_FALSE(defaults.memoryOnly());
            EXPECT_EQ(defaults.integer("Pelmora_IdleTimeout"), 60);
            // Loading a file that cannot be written is no failure yet; the note appears with the
            // first write that is refused.
            EXPECT_FALSE(defaults.cannotSave());
            defaults.setInteger("Pelmora_IdleTimeout", 5);
            EXPECT_EQ(defaults.integer("Pelmora_IdleTimeout"), 5);
            EXPECT_EQ(defaults.cannotSave(), f.conf().string() + c.why);
        }
        EXPECT_EQ(slurp(f.conf()), c.text);
        EXPECT_EQ(fs::status(f.conf()).permissions() & fs::perms::all, c.mode);
        QtUserDefaults again(f.conf());
        EXPECT_FALSE(again.memoryOnly());
        EXPECT_EQ(again.integer("Pelmora_IdleTimeout"), 60);
    }
    // A write that goes through clears the note.
    Folder f;
    put(f.conf(), kEarlierFile);
    fs::permissions(f.conf(), fs::perms::owner_read, fs::perm_options::replace);
    QtUserDefaults defaults(f.conf());
    defaults.setInteger("Pelmora_IdleTimeout", 5);
    ASSERT_TRUE(defaults.cannotSave());
    // The same object must notice the new mode at its next write, without being opened again.
    fs::permissions(f.conf(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    defaults.setInteger("Pelmora_IdleTimeout", 120);
    EXPECT_FALSE(defaults.cannotSave());
    EXPECT_EQ(QtUserDefaults(f.conf()).integer("Pelmora_IdleTimeout"), 120);
}

// A write killed before its rename leaves ".Pelmora.conf.XXXXXX" behind: the next load takes
// it away, unless a write in progress holds it; names that are not ours stay.
TEST(UserDefaults, TemporaryFilesOfAKilledWriteGoAtTheNextLoad) {
    Folder f;
    const fs::path folder = f.path / "Pelmora";
    put(f.conf(), kEarlierFile);
    // The cut-off value would read as 6, so the 60 below also shows that the leftover was not
    // taken for the real file.
    put(folder / ".Pelmora.conf.Ab12Cd", "[General]\nPelmora_IdleTimeout=6");
    put(folder / ".Pelmora.conf.InWork", "");
    const int inWork = ::open((folder / ".Pelmora.conf.InWork").c_str(), O_RDONLY);
    // flock locks belong to the open file, so this one blocks another open of the same file even
    // within this process.
    ASSERT_EQ(::flock(inWork, LOCK_EX), 0);
    // Seven characters follow the last dot where a temporary has six, so the name does not fit the
    // pattern.
    put(folder / ".Pelmora.conf.backup1", "");
    put(folder / "notes", "");
    QtUserDefaults defaults(f.conf());
    EXPECT_EQ(defaults.integer("Pelmora_IdleTimeout"), 60);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    // The exact set also shows that loading alone leaves no lock file behind.
    EXPECT_EQ(names, (std::set<std::string>{".Pelmora.conf.InWork", ".Pelmora.conf.backup1", "Pelmora.conf",
                                            "notes"}));
    ::close(inWork);
}

TEST(UserDefaults, NumbersAndFlagsAsTheFileHoldsThem) {
    struct Case {
        const char* value;
        std::optional<long long> number;
        bool flag;
    };
    // A number must be whole and fit a long long: 45.5 and the twenty nines give none, not a
    // rounded or clamped value. A flag is false for 0, for false in either case and for an empty
    // value; other texts, even "soon", count as true.
    const Case cases[] = {
        {"300", 300, true},
        {" 7 ", 7, true},
        {"+8", 8, true},
        {"-3", -3, true},
        {"45.5", std::nullopt, true},
        {"soon", std::nullopt, true},
        {"0", 0, false},
        {"false", std::nullopt, false},
        {"FALSE", std::nullopt, false},
        {"", std::nullopt, false},
        {"true", std::nullopt, true},
        {"99999999999999999999", std::nullopt, true},
    };
    for (const Case& c : cases) {
        Folder f;
        put(f.conf(), std::string("[General]\nk=") + c.value + "\n");
        QtUserDefaults defaults(f.conf());
        EXPECT_EQ(defaults.integer("k"), c.number) << c.value;
        EXPECT_EQ(defaults.boolean("k"), c.flag) << c.value;
    }
}

} // namespace
