// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "linux/LinuxFilesystem.hpp"

namespace {

// Checks the path functions and the tree from buildUnixFilesystem, which maps directory paths to
// lists of entries. An entry is found through its parent's list, so a directory can exist there
// without a key, that is, without a list of its own. The reverse is not allowed in the built tree:
// a key other than the root must be a directory in its parent's list. The tests pin exact counts,
// which have to be changed together with the tree, and also run debianFilesystemAdditions on a
// small map of their own.
std::size_t entries(const UnixFs& fs) {
    std::size_t n = 0;
    for (const auto& [key, list] : fs)
        n += list.size();
    return n;
}

} // namespace

// Both functions work on the text of a path and never ask the tree, so the paths need not exist.
// The result starts with a slash and has none at the end, except for the root itself, which is the
// form the tree's keys have.
TEST(LinuxPaths, NormaliseAndResolve) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // In the fourth case "etc" is taken back by "..", the empty piece between the two slashes and
    // the "." are skipped, and "/usr/bin" remains. At the root ".." has nothing to take back.
    // Three dots and a tilde are plain names.
    for (const Case& c : std::vector<Case>{{"/", "/"},
                                           {"", "/"},
                                           {"//", "/"},
                                           {"/etc/../usr//bin/./", "/usr/bin"},
                                           {"/..", "/"},
                                           {"/../../etc", "/etc"},
                                           {"a/.../~", "/a/.../~"}})
        EXPECT_EQ(normalizePath(c.path), c.expected) << c.path;

    struct Resolve {
        const char* path;
        const char* from;
        const char* expected;
    };
    // The second path matters for relative paths alone: the last case starts with a slash and
    // ignores "/root". The tilde stays a name here, so going home is left to the caller.
    for (const Resolve& c : std::vector<Resolve>{{"..", "/", "/"},
                                                 {"..", "/usr", "/"},
                                                 {"..", "/usr/bin", "/usr"},
                                                 {"../..", "/root", "/"},
                                                 {"../etc", "/root", "/etc"},
                                                 {"./", "/var/log", "/var/log"},
                                                 {".", "/var/log", "/var/log"},
                                                 {"./apt", "/var/log", "/var/log/apt"},
                                                 {"etc/", "/", "/etc"},
                                                 {"~", "/root", "/root/~"},
                                                 {"..", "/etc/default", "/etc"},
                                                 {"/tmp/../../..", "/root", "/"}})
        EXPECT_EQ(resolveUnixPath(c.path, c.from), c.expected) << c.path << " from " << c.from;
}

TEST(LinuxFilesystem, TheBuiltTreeHasItsKeysEntriesAndTexts) {
    const UnixFs fs = buildUnixFilesystem();
    EXPECT_EQ(fs.size(), 30u);
    EXPECT_EQ(entries(fs), 204u);
    std::size_t withContent = 0;
    std::set<std::string> dirsWithoutKey;
    for (const auto& [key, list] : fs) {
        std::set<std::string> names;
        for (const UnixFile& f : list) {
            // insert() reports false for a name already seen. A repeated name would make a lookup
            // depend on the order of the list.
            EXPECT_TRUE(names.insert(f.name).second) << key << "/" << f.name << " twice";
            EXPECT_EQ(f.name.find('/'), std::string::npos);
            EXPECT_FALSE(f.isDir && f.isExec);
            if (f.content) ++withContent;
            // The root's key already ends in a slash; joining as for the others would give
            // "//bin", which is not a key.
            const std::string path = key == "/" ? "/" + f.name : key + "/" + f.name;
            if (f.isDir) {
                EXPECT_EQ(f.permissions, "drwxr-xr-x");
                EXPECT_EQ(f.size, 0);
                EXPECT_FALSE(f.content);
                // These directories can be entered with cd but not listed with ls.
                if (!fs.count(path)) dirsWithoutKey.insert(path);
            } else if (f.isExec) {
                EXPECT_EQ(f.permissions, "-rwxr-xr-x");
            } else {
                EXPECT_TRUE(f.permissions == "-rw-r--r--" || f.permissions == "-rw-------") << path;
            }
        }
        // Every key but the root is a directory in its parent's list.
        if (key != "/") {
            const UnixFile* self = findUnixEntry(fs, key);
            // ASSERT leaves the test on a null pointer, which the next line would otherwise
            // follow.
            ASSERT_NE(self, nullptr) << key;
            EXPECT_TRUE(self->isDir) << key;
        }
    }
    EXPECT_EQ(withContent, 16u);
    // With the 29 keys besides the root, this makes 62 directory entries in the tree.
    EXPECT_EQ(dirsWithoutKey.size(), 33u);
    EXPECT_TRUE(dirsWithoutKey.count("/etc/default"));
    EXPECT_TRUE(dirsWithoutKey.count("/var/tmp"));
    EXPECT_TRUE(fs.at("/opt").empty());
    EXPECT_TRUE(fs.at("/tmp").empty());

    const auto& etc = fs.at("/etc");
    EXPECT_EQ(etc.size(), 19u);
    // The loop above rules out duplicates, while this also fails if the name is gone altogether.
    EXPECT_EQ(std::count_if(etc.begin(), etc.end(), [](const UnixFile& f) { return f.name == "hostname"; }),
              1);
    EXPECT_EQ(std::count_if(etc.begin(), etc.end(), [](const UnixFile& f) { return f.name == "motd"; }), 1);
    int privateFiles = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& [key, list] : fs)
        for (const UnixFile& f : list)
            privateFiles += f.permissions == "-rw-------";
    EXPECT_EQ(privateFiles, 6);
    // Two builds are equal, so a fresh tree can serve as the reference for one that a shell has
    // worked on.
    EXPECT_EQ(buildUnixFilesystem(), fs);
}

TEST(LinuxFilesystem, TextsHaveTheirLines) {
    const UnixFs fs = buildUnixFilesystem();
    struct Case {
        const char* path;
        std::size_t pieces; // between line feeds, empty ones counted
    };
    for (const Case& c : std::vector<Case>{{"/etc/debian_version", 2},
                                           {"/etc/hostname", 2},
                                           {"/etc/motd", 1},
                                           {"/etc/issue", 3},
                                           {"/etc/resolv.conf", 3},
                                           {"/etc/hosts", 5},
                                           {"/etc/fstab", 5},
                                           {"/etc/passwd", 12},
                                           {"/etc/os-release", 9},
                                           {"/etc/apt/sources.list", 8},
                                           {"/etc/network/interfaces", 15},
                                           {"/proc/cpuinfo", 18},
                                           {"/proc/meminfo", 10},
                                           {"/proc/version", 2},
                                           {"/root/.bashrc", 17},
                                           {"/root/.profile", 9}}) {
        const UnixFile* f = findUnixEntry(fs, c.path);
        // Both the entry and its text are checked, as the count below goes through both.
        ASSERT_TRUE(f && f->content) << c.path;
        // One more than the line feeds: the two lines of resolv.conf each end in one and give 3,
        // and the empty motd gives 1.
        EXPECT_EQ(static_cast<std::size_t>(std::count(f->content->begin(), f->content->end(), '\n')) + 1,
                  c.pieces)
            << c.path;
    }
    const std::string issue = *findUnixEntry(fs, "/etc/issue")->content;
    // The "\n" and "\l" in this text are a backslash and a letter each, so "Debian GNU/Linux 12 \n
    // \l" is 25 characters long and the first real line feed stands at index 25.
    EXPECT_EQ(issue.find('\n'), 25u);
    EXPECT_EQ(*findUnixEntry(fs, "/etc/resolv.conf")->content, "nameserver 198.51.100.1\nsearch srv-01\n");
    // ls -l and cat need not agree.
    EXPECT_EQ(findUnixEntry(fs, "/etc/os-release")->size, 380);
    EXPECT_LT(findUnixEntry(fs, "/etc/os-release")->content->size(), 380u);
}

TEST(LinuxFilesystem, AdditionsReplaceOldEntriesAndSkipMissingKeys) {
    UnixFs fs;
    // A tree with /root alone shows both effects on old entries, and what happens to keys that are
    // not there.
    fs["/root"] = {UnixFile{".cshrc", false, false, 10, "-rw-r--r--", std::nullopt},
                   UnixFile{".bashrc", false, false, 10, "-rw-r--r--", std::nullopt}};
    debianFilesystemAdditions(fs);
    const auto& root = fs.at("/root");
    // The old .cshrc is dropped without a successor, while .bashrc is replaced: still one entry,
    // but its size goes from 10 to 570.
    EXPECT_EQ(std::count_if(root.begin(), root.end(), [](const UnixFile& f) { return f.name == ".cshrc"; }),
              0);
    ASSERT_EQ(std::count_if(root.begin(), root.end(), [](const UnixFile& f) { return f.name == ".bashrc"; }),
              1);
    EXPECT_EQ(findUnixEntry(fs, "/root/.bashrc")->size, 570);
    // Lists that were expected but are missing stay missing. The six directories below get their
    // keys all the same, even though "/etc" has none, so the rule about parents holds for the full
    // tree and not for this one.
    EXPECT_FALSE(fs.count("/proc"));
    EXPECT_FALSE(fs.count("/etc"));
    for (const char* key :
         {"/etc/apt", "/etc/network", "/etc/nginx", "/etc/systemd", "/var/log/apt", "/var/log/nginx"})
        EXPECT_TRUE(fs.count(key)) << key;
}

TEST(LinuxFilesystem, EntriesAreFoundInTheirParentsList) {
    const UnixFs fs = buildUnixFilesystem();
    // The root has no parent list to be found in, so a caller that accepts "/" must handle it
    // separately.
    EXPECT_EQ(findUnixEntry(fs, "/"), nullptr);
    ASSERT_NE(findUnixEntry(fs, "/etc/hosts"), nullptr);
    EXPECT_EQ(findUnixEntry(fs, "/etc/hosts")->name, "hosts");
    ASSERT_NE(findUnixEntry(fs, "/bin"), nullptr);
    EXPECT_TRUE(findUnixEntry(fs, "/bin")->isDir);
    // "/etc/default" has no list, and a lookup below it gives null like one for an unknown name.
    EXPECT_EQ(findUnixEntry(fs, "/etc/default/grub"), nullptr);
}
