// SPDX-License-Identifier: GPL-2.0-or-later
// Starting at login: the autostart entry, its Exec line and its presence as the setting.
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "LoginItem.hpp"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes running side by side apart. The constructor
// clears leftovers but creates nothing, so a test starts without even the autostart folder.
struct Folder {
    fs::path root = fs::temp_directory_path() / ("pelmora-login-" + std::to_string(::getpid()));
    Folder() { fs::remove_all(root); }
    ~Folder() { fs::remove_all(root); }
    fs::path entry() const { return root / "autostart" / "pelmora.desktop"; }
};

// A file that cannot be opened reads as an empty string, so a comparison fails instead of the
// read.
std::string read(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LoginItem, ExecValueQuotesAndEscapesAsDesktopEntriesRead) {
    struct Case {
        const char* program;
        const char* exec; // as written in the file
    };
    const Case cases[] = {
        {"/usr/bin/pelmora", "/usr/bin/pelmora"},
        {"/opt/My Apps/pelmora", "\"/opt/My Apps/pelmora\""},
        {"/opt/100%/pelmora", "/opt/100%%/pelmora"},
        {"/opt/a$b/pelmora", "\"/opt/a\\\\$b/pelmora\""},
        {"/opt/say \"hi\"/pelmora", "\"/opt/say \\\\\"hi\\\\\"/pelmora\""},
        {"/opt/back\\slash/pelmora", "\"/opt/back\\\\\\\\slash/pelmora\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginItem::execValue(c.program), c.exec) << c.program;
}

TEST(LoginItem, TryExecNamesTheProgramItselfSoAGoneProgramIsSkipped) {
    struct Case {
        const char* program;
        const char* line; // as written in the file
    };
    // TryExec is a plain string, not a command line: no quotes, a single %, and a backslash
    // doubled just once. The line breaks around each expected text make it match a whole line.
    const Case cases[] = {
        {"/usr/bin/pelmora", "\nTryExec=/usr/bin/pelmora\n"},
        {"/opt/My Apps/100%/pelmora", "\nTryExec=/opt/My Apps/100%/pelmora\n"},
        {"/opt/back\\slash/pelmora", "\nTryExec=/opt/back\\\\slash/pelmora\n"},
    };
    for (const Case& c : cases)
        EXPECT_NE(LoginItem::entryText(c.program).find(c.line), std::string::npos) << c.program;
}

TEST(LoginItem, TheEntryFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards old
    // only tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    // EXPECT rather than ASSERT, so a failure still reaches the lines that restore the environment
    // for later tests.
    EXPECT_EQ(LoginItem::entryPath(), fs::path("/somewhere/config/autostart/pelmora.desktop"));
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(LoginItem, SwitchedOnWritesAWholeEntryAndOffRemovesIt) {
    Folder f;
    // Neither the entry nor its folder exists yet, which must read as off; enable then has to
    // create the folder.
    EXPECT_FALSE(LoginItem::enabled(f.entry()));
    std::string why;
    ASSERT_TRUE(LoginItem::enable(f.entry(), "/opt/My Apps/pelmora", &why)) << why;
    EXPECT_TRUE(LoginItem::enabled(f.entry()));
    EXPECT_EQ(read(f.entry()), LoginItem::entryText("/opt/My Apps/pelmora"));
    EXPECT_NE(read(f.entry()).find("\nExec=\"/opt/My Apps/pelmora\"\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(f.entry().c_str(), &st), 0);
    // The mask drops the file type bits. The mode must be exactly 0644: readable by everyone,
    // writable by the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Only the entry is left in the folder, no half-written file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.entry().parent_path()), fs::directory_iterator()), 1);
    // Written again over itself (another path) and removed; removing twice is fine.
    ASSERT_TRUE(LoginItem::enable(f.entry(), "/usr/bin/pelmora", &why)) << why;
    EXPECT_NE(read(f.entry()).find("\nExec=/usr/bin/pelmora\n"), std::string::npos);
    EXPECT_TRUE(LoginItem::disable(f.entry(), &why)) << why;
    EXPECT_FALSE(fs::exists(f.entry()));
    EXPECT_TRUE(LoginItem::disable(f.entry(), &why)) << why;
}

TEST(LoginItem, AnEntryTheDesktopIsToldToSkipIsOff) {
    Folder f;
    fs::create_directories(f.entry().parent_path());
    // Either key switches the entry off. The second text ends in \r\n, so the value must count as
    // false despite the carriage return.
    const char* texts[] = {"[Desktop Entry]\nExec=pelmora\nHidden=true\n",
                           "[Desktop Entry]\nExec=pelmora\nX-GNOME-Autostart-enabled=false\r\n"};
    for (const char* text : texts) {
        // The temporary stream truncates the old text and closes at the end of the statement, so
        // enabled reads a complete file.
        std::ofstream(f.entry()) << text;
        EXPECT_FALSE(LoginItem::enabled(f.entry())) << text;
    }
    // Hidden under another group says nothing about the entry, so only keys of the [Desktop Entry]
    // group may count.
    std::ofstream(f.entry()) << "[Desktop Entry]\nExec=pelmora\n[Other]\nHidden=true\n";
    EXPECT_TRUE(LoginItem::enabled(f.entry()));
}

TEST(LoginItem, AFolderOthersMayWriteIntoIsRefused) {
    Folder f;
    // The folder must exist beforehand, so that enable meets permissions it did not set itself;
    // the chmod to 0777 is not narrowed by the umask.
    fs::create_directories(f.entry().parent_path());
    ::chmod(f.entry().parent_path().c_str(), 0777);
    std::string why;
    EXPECT_FALSE(LoginItem::enable(f.entry(), "/usr/bin/pelmora", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(fs::exists(f.entry()));
}

TEST(LoginItem, TheEntryIsValidForTheDesktop) {
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is missing";
    Folder f;
    std::string why;
    // The second path needs quotes, a doubled % and escaped quotation marks all at once.
    for (const char* program : {"/usr/bin/pelmora", "/opt/My Apps/100% \"x\"/pelmora"}) {
        ASSERT_TRUE(LoginItem::enable(f.entry(), program, &why)) << why;
        // The tool reports validity through its exit status, so its output is dropped.
        const std::string command = "desktop-file-validate '" + f.entry().string() + "' >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << program << "\n" << read(f.entry());
    }
}

TEST(LoginItem, TheRunningProgramIsAnAbsolutePath) {
    // A relative path in the entry would depend on the working directory at login.
    EXPECT_TRUE(LoginItem::runningProgram().is_absolute());
}

} // namespace
