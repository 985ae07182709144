// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "EntryTable.hpp"
#include "PasswordHash.hpp"

namespace {

namespace fs = std::filesystem;

// Joins the process id with a counter that rises at each call, so two machines in one test, or
// test programs running side by side, get folders of their own. Only the name is made here, and
// nothing is created on disk.
fs::path freshDir() {
    static std::atomic<int> counter{0};
    return fs::temp_directory_path() /
           ("pelmora-config-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

// A whole shell over its own temporary folder. Tests either change settings() and read back what
// config() saves, or plant a file and look at the settings after a load. Members are built in the
// order they are declared, so everything handed to `logic` must stand above it.
struct Machine {
    fs::path dir = freshDir();
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    DOSLogic logic{screen, keyboard, mouse, MachineServices{&clock, 1, &queue, dir, entryTable()}};
    // The destructor body runs before the members are destroyed, so the folder goes while `logic`
    // still exists. A folder that is already gone is no error for remove_all.
    ~Machine() { fs::remove_all(dir); }
};

// Reads in binary, so line ends reach the comparison unchanged. A file that cannot be opened gives
// an empty string and no error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file but does not make its folder, and a failed open goes unreported. The
// tests can write to filePath() straight away because the configuration has made its folder by the
// time a Machine is built.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// The exact text of a save with untouched settings, order and comment lines included. Several
// tests compare against it byte for byte, so a new or renamed setting has to be entered here at
// the very place where it is written.
const char* const kDefaultFile = "# Pelmora Configuration\n"
                                 "# Edit this file or use the SETUP command\n"
                                 "\n"
                                 "AutoRun=ON\n"
                                 "AutoTypeStart=15\n"
                                 "AutoDelay=5\n"
                                 "Sound=ON\n"
                                 "Volume=100\n"
                                 "Break=ON\n"
                                 "HDD=OFF\n"
                                 "Saver=OFF\n"
                                 "SaverStart=30\n"
                                 "WarpFactor=1\n"
                                 "Password=\n"
                                 "Log=OFF\n"
                                 "LockOnExit=ON\n"
                                 "SoundDOS=ON\n"
                                 "SoundWin95=ON\n"
                                 "SoundAtari=ON\n"
                                 "SoundQL=ON\n"
                                 "SfxDosMemoryTest=ON\n"
                                 "SfxDosPostBeep=ON\n"
                                 "SfxDosFloppyBoot=ON\n"
                                 "SfxDosDriveA=ON\n"
                                 "SfxDosModem=ON\n"
                                 "SfxDosLandmark=ON\n"
                                 "SfxDosTurboPascal=ON\n"
                                 "SfxDosRidevore=ON\n"
                                 "SfxDosRazuDevaders=ON\n"
                                 "SfxWin95Disk=ON\n"
                                 "SfxWin95Floppy=ON\n"
                                 "SfxAtariFloppy=ON\n"
                                 "SfxAtariKeyClick=ON\n"
                                 "SfxAtariBell=ON\n"
                                 "SfxQlMicrodrive=ON\n"
                                 "SfxQlBeep=ON\n"
                                 "AutoMix=2\n"
                                 "AutoLinux=Normal\n"
                                 "AutoWin95=Normal\n"
                                 "AutoC64=Normal\n"
                                 "AutoAtari=Normal\n"
                                 "AutoQL=Normal\n";

TEST(Config, DefaultFileByteForByteWithPrivateModes) {
    Machine m;
    const auto folder = m.logic.config().folder();
    EXPECT_EQ(folder, m.dir / "Pelmora");
    ASSERT_TRUE(m.logic.config().save(m.logic.settings()));
    EXPECT_EQ(readFile(m.logic.config().filePath()), kDefaultFile);

    struct stat st {};
    ASSERT_EQ(::stat(m.logic.config().filePath().c_str(), &st), 0);
    // st_mode carries the file type as well, so the mask keeps just the permission bits: read and
    // write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u); // nobody else may look into the folder
    // Only the file itself is left behind: the temporary file was renamed.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// The settings changed here move away from their defaults, so a key that is dropped on saving or
// skipped on loading comes back as its default and fails. The second machine has a folder of its
// own, so the copied file is all that links the two.
TEST(Config, RoundTripOfNonDefaultSettings) {
    Machine a;
    DOSLogic& l = a.logic;
    l.settings().autorunEnabled = false;
    l.settings().autoTypeStart = 42;
    l.settings().autoDelay = 0;
    l.settings().soundEnabled = false;
    // Volume goes through the shell's setter and not the settings. Further down, the sound player
    // must show the same value as a fraction: 37 becomes 0.37.
    l.setSoundVolume(37);
    l.settings().breakEnabled = false;
    l.settings().hddEnabled = true;
    l.settings().saverEnabled = true;
    l.settings().saverStart = 600;
    l.settings().warpFactor = 7;
    l.setExitPassword("open sesame");
    l.settings().loggingEnabled = true;
    l.settings().lockOnExit = false;
    l.settings().systemSound[SoundSystem::atari] = false;
    l.settings().soundEffects[SoundEffect::qlBeep] = false;
    l.settings().soundEffects[SoundEffect::dosMemoryTest] = false;
    l.settings().autoMixLevel = 4;
    // Levels are numbers from 0 to 3 in memory and words in the file. The 3 set for "ql" has to
    // appear there as Often, while the untouched level 2 appears as Normal.
    l.settings().autoGuestLevels["linux"] = 0;
    l.settings().autoGuestLevels["c64"] = 1;
    l.settings().autoGuestLevels["ql"] = 3;
    ASSERT_TRUE(l.config().save(l.settings()));

    const std::string text = readFile(l.config().filePath());
    EXPECT_EQ(text.find("open sesame"), std::string::npos);
    EXPECT_NE(text.find("AutoDelay=0\n"), std::string::npos);
    EXPECT_NE(text.find("SoundAtari=OFF\n"), std::string::npos);
    EXPECT_NE(text.find("AutoQL=Often\n"), std::string::npos);

    Machine b;
    // An existing folder is fine for create_directories, but copy_file throws if its target
    // exists, so `b` must not have saved before this point.
    fs::create_directories(b.logic.config().folder());
    fs::copy_file(l.config().filePath(), b.logic.config().filePath());
    DOSLogic& r = b.logic;
    r.loadSettings();
    EXPECT_FALSE(r.settings().autorunEnabled);
    EXPECT_EQ(r.settings().autoTypeStart, 42);
    EXPECT_EQ(r.settings().autoDelay, 0);
    EXPECT_FALSE(r.settings().soundEnabled);
    EXPECT_EQ(r.soundVolume(), 37);
    EXPECT_FLOAT_EQ(r.sound().volume, 0.37f);
    EXPECT_FALSE(r.settings().breakEnabled);
    EXPECT_TRUE(r.settings().hddEnabled);
    EXPECT_TRUE(r.settings().saverEnabled);
    EXPECT_EQ(r.settings().saverStart, 600);
    EXPECT_EQ(r.settings().warpFactor, 7);
    // The stored form must come back character for character. Hashing it once more on loading
    // would lock out the real password, which the next check tries.
    EXPECT_EQ(r.settings().exitPassword, l.settings().exitPassword);
    EXPECT_TRUE(PasswordHash::verify("open sesame", r.settings().exitPassword));
    EXPECT_TRUE(r.settings().loggingEnabled);
    EXPECT_FALSE(r.settings().lockOnExit);
    // Whole maps are compared, so an entry that was lost, added or changed by the trip fails too,
    // not just those switched above.
    EXPECT_EQ(r.settings().systemSound, l.settings().systemSound);
    EXPECT_EQ(r.settings().soundEffects, l.settings().soundEffects);
    EXPECT_EQ(r.settings().autoMixLevel, 4);
    EXPECT_EQ(r.settings().autoGuestLevels, l.settings().autoGuestLevels);
}

// render() gives the file's text without touching the disk. Emptied maps must not shorten that
// text: each absent entry is written with its default value.
TEST(Config, MissingMapEntriesAreWrittenAsTheirDefaults) {
    Machine m;
    m.logic.settings().systemSound.clear();
    m.logic.settings().soundEffects.clear();
    m.logic.settings().autoGuestLevels.clear();
    m.logic.settings().autoGuestLevels["win95"] = 9; // never stored outside 0...3
    // The expected text is the default file with one entry swapped. "AutoWin95=Normal" is 16
    // characters long, and the stored 9 is brought down to 3, which is written as Often.
    EXPECT_EQ(PelmoraConfig::render(m.logic.settings(), m.logic.guests()),
              std::string(kDefaultFile)
                  .replace(std::string(kDefaultFile).find("AutoWin95=Normal"), 16, "AutoWin95=Often"));
}

// One field of the shell as a number, for the reader's table.
using Field = std::function<int(const DOSLogic&)>;
// These readers turn a setting into an int so that one table can check numbers and switches alike,
// a switch being 0 or 1.
const Field warp = [](const DOSLogic& l) { return l.settings().warpFactor; };
const Field volume = [](const DOSLogic& l) { return l.soundVolume(); };
const Field typeStart = [](const DOSLogic& l) { return l.settings().autoTypeStart; };
const Field delay = [](const DOSLogic& l) { return l.settings().autoDelay; };
const Field saverStart = [](const DOSLogic& l) { return l.settings().saverStart; };
const Field mix = [](const DOSLogic& l) { return l.settings().autoMixLevel; };
const Field autorun = [](const DOSLogic& l) { return int(l.settings().autorunEnabled); };
const Field sound = [](const DOSLogic& l) { return int(l.settings().soundEnabled); };
const Field brk = [](const DOSLogic& l) { return int(l.settings().breakEnabled); };
const Field hdd = [](const DOSLogic& l) { return int(l.settings().hddEnabled); };
const Field logging = [](const DOSLogic& l) { return int(l.settings().loggingEnabled); };
// at() throws for a missing key, so this reader and the two below it need maps that already hold
// the entry, as those of a new Machine do.
const Field qlLevel = [](const DOSLogic& l) { return l.settings().autoGuestLevels.at("ql"); };
const Field qlBeep = [](const DOSLogic& l) { return int(l.settings().soundEffects.at(SoundEffect::qlBeep)); };
const Field dosSound = [](const DOSLogic& l) { return int(l.settings().systemSound.at(SoundSystem::dos)); };

// Each row is applied to untouched settings, so an ignored line shows up as the default: warp 1,
// volume 100, type start 15, delay 5, saver start 30, mix 2. An expected value equal to the
// default therefore usually means that the line was refused.
TEST(Config, TolerantReader) {
    // A row checks one field, so a text with two effects stands in two rows. The first text turns
    // autorun off, and its WARP=12 is out of range and leaves warp at 1.
    struct Case {
        const char* text;
        Field field;
        int expected;
    };
    // Several numbers would look valid if their upper bits were lost. 4294967301 is 2^32 + 5 and
    // would turn into a delay of 5, where the cap of 30 is expected; 4294967296 would turn into
    // volume 0, and 4294967298 into warp 2. 18446744073709551616 is 2^64 and would turn into a
    // delay of 0.
    const Case cases[] = {
        {"autorun = no\nWARP=12\n", autorun, 0},
        {"autorun = no\nWARP=12\n", warp, 1},
        {"Volume=0", volume, 0},
        {"Volume=100", volume, 100},
        {"Volume=101", volume, 100},
        {"Volume=-1", volume, 100},
        {"WarpFactor=0", warp, 1},
        {"WarpFactor=10", warp, 1},
        {"WarpFactor=+5", warp, 5},
        {"WarpFactor=+-5", warp, 1},
        {"WarpFactor=-0", warp, 1},
        {"WarpFactor=1.5", warp, 1},
        {"WarpFactor=5s", warp, 1},
        {"WarpFactor= 6 ", warp, 6},
        {"AutoMix=4", mix, 4},
        {"AutoMix=5", mix, 2},
        {"AutoTypeStart=0", typeStart, 15},
        {"AutoTypeStart=3", typeStart, 3},
        {"SaverStart=0", saverStart, 30},
        {"AutoDelay=0", delay, 0},
        {"AutoDelay=-1", delay, 5},
        // Huge numbers, past 64 bits too: no more than the settings offer, where there is no
        // upper bound; a range with one still leaves the setting as it was.
        {"AutoTypeStart=99999999999", typeStart, 300},
        {"AutoTypeStart=99999999999999999999999", typeStart, 300},
        {"AutoTypeStart=9223372036854775808", typeStart, 300},
        {"AutoTypeStart=+9223372036854775808", typeStart, 300},
        {"AutoTypeStart=-9223372036854775809", typeStart, 15},
        {"AutoTypeStart=9223372036854775808x", typeStart, 15},
        {"SaverStart=9223372036854775807", saverStart, 3600},
        {"SaverStart=9223372036854775808", saverStart, 3600},
        {"AutoDelay=18446744073709551616", delay, 30},
        {"Volume=50\nVolume=9223372036854775808", volume, 50},
        {"WarpFactor=9223372036854775808", warp, 1},
        {"AutoDelay=4294967301", delay, 30},
        {"Volume=4294967296", volume, 100},
        {"WarpFactor=4294967298", warp, 1},
        // Aliases and letter case.
        {"HARDDISK=on", hdd, 1},
        {"DOSSAVERSTART=45", saverStart, 45},
        {"warp=3", warp, 3},
        {"LOGGING=Yes", logging, 1},
        {"soundDos=off", dosSound, 0},
        {"AutoQL=often", qlLevel, 3},
        {"AutoQL=OFTEN", qlLevel, 3},
        {"autoql=3", qlLevel, 3},
        {"AutoQL=rare", qlLevel, 1},
        {"AutoQL=4", qlLevel, 2},
        {"AutoQL=sometimes", qlLevel, 2},
        {"SfxQlBeep=off", qlBeep, 0},
        {"SfxQlBeep=0", qlBeep, 0},
        {"SfxQlBeep=maybe", qlBeep, 0},
        {"SfxQlBeep=off\nsfxqlbeep=on", qlBeep, 1},
        {"Sound=TRUE", sound, 1},
        {"Sound=1", sound, 1},
        // Blank values are values; nothing after "=" is no value.
        {"Sound=   ", sound, 0},
        {"AutoDelay= \t ", delay, 5},
        {"Sound=", sound, 1},
        // Line ends written elsewhere, junk and odd splits.
        {"Sound=OFF\r\nWarpFactor=7\r\n", sound, 0},
        {"Sound=OFF\r\nWarpFactor=7\r\n", warp, 7},
        {"WarpFactor=7\r", warp, 7},
        {"# comment = with equals\n\n  \njunk\n=\n==\nWarpFactor\n=WarpFactor=4", warp, 4},
        {"\tBreak\t=\tOFF\t", brk, 0},
        {"==Break==ON", brk, 0}, // the value is "=ON"
        {"Nonsense=9\nWarpFactor=2", warp, 2},
        // A byte-order mark before the first key, and only there.
        {"\xEF\xBB\xBFWarpFactor=6", warp, 6},
        {"\xEF\xBB\xBFSound=OFF\nWarpFactor=6", sound, 0},
        {"Sound=OFF\n\xEF\xBB\xBFWarpFactor=6", warp, 1},
        // Duplicates: the last line that is valid wins.
        {"WarpFactor=3\nwarpfactor=5", warp, 5},
        {"WarpFactor=3\nWarpFactor=12", warp, 3},
    };
    // Switches are read differently from numbers: on, yes, true and 1 turn them on, while an
    // unknown word such as "maybe" turns them off and is not skipped. A fresh machine for each row
    // keeps one row's result from becoming the next row's starting value.
    for (const auto& c : cases) {
        Machine m;
        PelmoraConfig::apply(c.text, m.logic.settings(), m.logic.guests());
        EXPECT_EQ(c.field(m.logic), c.expected) << '"' << c.text << '"';
    }
}

TEST(Config, PasswordForms) {
    Machine m;
    // A legacy plain value is kept only as a hash in memory and on disk.
    PelmoraConfig::apply("Password=hunter2\n", m.logic.settings(), m.logic.guests());
    EXPECT_TRUE(PasswordHash::isHashed(m.logic.settings().exitPassword));
    EXPECT_TRUE(PasswordHash::verify("hunter2", m.logic.settings().exitPassword));
    // Kept to tell an untouched value from one that was hashed again, since both would pass
    // isHashed().
    const std::string stored = m.logic.settings().exitPassword;

    PelmoraConfig::apply("Password=\n", m.logic.settings(), m.logic.guests()); // no value: the password stays
    EXPECT_EQ(m.logic.settings().exitPassword, stored);
    PelmoraConfig::apply("Password=" + stored + "\n", m.logic.settings(),
                         m.logic.guests()); // the stored form stays as it is
    EXPECT_EQ(m.logic.settings().exitPassword, stored);
    PelmoraConfig::apply("Password=  \n", m.logic.settings(), m.logic.guests()); // blanks clear it
    EXPECT_EQ(m.logic.settings().exitPassword, "");

    // A typed password is always hashed, even one shaped like a stored form.
    m.logic.setExitPassword(stored);
    // Here the two ways in differ. apply() takes a value shaped like a hash as the hash itself,
    // while setExitPassword() takes it as the words typed, so the whole stored string becomes the
    // new password.
    EXPECT_NE(m.logic.settings().exitPassword, stored);
    EXPECT_TRUE(PasswordHash::verify(stored, m.logic.settings().exitPassword));
    m.logic.setExitPassword("");
    EXPECT_EQ(m.logic.settings().exitPassword, "");
    // The line break in front ties the match to the start of a line, and the one behind it shows
    // that nothing follows the equals sign.
    EXPECT_NE(PelmoraConfig::render(m.logic.settings(), m.logic.guests()).find("\nPassword=\n"),
              std::string::npos);

    // What the settings window hands over is UTF-8, what the keyboard types is one byte a key.
    m.logic.setExitPassword("p\xC3\xA4ss");
    // The letter is C3 A4 in UTF-8 and E4 as a single byte. Both spellings must match the same
    // hash, or a password set in the window could not be typed at the keyboard.
    EXPECT_TRUE(PasswordHash::verify("p\xE4ss", m.logic.settings().exitPassword));
}

// Saving hashes a plain value on its way to the file and leaves the field in memory alone. The
// second machine then reads that file, and the password must match in its one-byte form, FC DF.
TEST(Config, APlainPasswordInTheFieldIsWrittenHashed) {
    Machine m;
    m.logic.settings().exitPassword = "s\xC3\xBC\xC3\x9F"; // "süß", as the settings window holds text
    ASSERT_TRUE(m.logic.config().save(m.logic.settings()));
    EXPECT_EQ(m.logic.settings().exitPassword, "s\xC3\xBC\xC3\x9F"); // the field is left as it was
    const std::string text = readFile(m.logic.config().filePath());
    EXPECT_EQ(text.find("\xC3\xBC"), std::string::npos);
    Machine r;
    writeFile(r.logic.config().filePath(), text);
    r.logic.config().load(r.logic.settings());
    EXPECT_TRUE(PasswordHash::isHashed(r.logic.settings().exitPassword));
    EXPECT_TRUE(PasswordHash::verify("s\xFC\xDF", r.logic.settings().exitPassword));
}

// Each text opens with a valid WarpFactor=5 ahead of the bad bytes. Warp staying at 1 shows that
// the whole file is dropped, and not read up to the fault.
TEST(Config, UnreadableFilesChangeNothing) {
    const std::string files[] = {
        "WarpFactor=5\n\xFF\n",         // not UTF-8
        "WarpFactor=5\n\xC0\xAF\n",     // overlong
        "WarpFactor=5\n\xED\xA0\x80\n", // surrogate
        "WarpFactor=5\n\xE2\x82",       // cut short
    };
    for (const auto& text : files) {
        Machine m;
        writeFile(m.logic.config().filePath(), text);
        m.logic.config().load(m.logic.settings());
        EXPECT_EQ(m.logic.settings().warpFactor, 1);
    }
    Machine m; // no file at all
    // 4 is not the default, so this also catches a load that resets the settings when there is no
    // file.
    m.logic.settings().warpFactor = 4;
    m.logic.config().load(m.logic.settings());
    EXPECT_EQ(m.logic.settings().warpFactor, 4);
    // The last three bytes are one valid character. They make the AutoQL value an unknown word,
    // which must not stop the WarpFactor line from counting.
    writeFile(m.logic.config().filePath(), "WarpFactor=6\nAutoQL=Off \xE2\x9C\x93\n"); // UTF-8 is fine
    m.logic.config().load(m.logic.settings());
    EXPECT_EQ(m.logic.settings().warpFactor, 6);
}

// Whatever stands at pelm.cfg, loading goes on: no throw, no wait, the settings as they were,
// and a line in the debug log saying why.
TEST(Config, SomethingOtherThanAFileCountsAsNoFileAndIsLogged) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
    };
    // Opening a FIFO for reading normally waits until somebody opens it for writing. The last file
    // is 13 + 1048576 bytes long, just past a megabyte, and its filler is a comment line, so
    // nothing but its size can get it refused.
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"file beyond a megabyte",
         [](const fs::path& p) { writeFile(p, "WarpFactor=5\n" + std::string(1 << 20, '#')); }},
    };
    for (const auto& c : cases) {
        Machine m;
        c.plant(m.logic.config().filePath());
        // Neither the default 1 nor the 5 in the oversized file, so both a reset and a read would
        // show.
        m.logic.settings().warpFactor = 4;
        std::vector<std::string> logged;
        // The tap holds a reference to `logged`, which lives for one turn of the loop, so it has
        // to be taken off again before the turn ends.
        DebugLog::shared().setTap([&logged](std::string_view line) { logged.emplace_back(line); });
        // Loading runs on a thread of its own, so that a load stuck on the FIFO becomes a failed
        // test after ten seconds and not a run that hangs.
        auto loading = std::async(std::launch::async, [&m] { m.logic.config().load(m.logic.settings()); });
        if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Opening the write end lets a reader stuck in open() go on, and closing it later
            // gives that reader its end of file. O_NONBLOCK keeps this open from waiting in turn
            // when no reader is there. Without this step the wait below might never end.
            const int writer = ::open(m.logic.config().filePath().c_str(), O_WRONLY | O_NONBLOCK);
            loading.wait();
            ::close(writer);
            ADD_FAILURE() << c.name << ": loading waited on the path";
        }
        // get() throws again whatever the load threw on its thread. It also makes sure the thread
        // is done with `logged` before the vector is read here.
        EXPECT_NO_THROW(loading.get()) << c.name;
        DebugLog::shared().setTap(nullptr);
        EXPECT_EQ(m.logic.settings().warpFactor, 4) << c.name;
        ASSERT_EQ(logged.size(), 1u) << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix. The reason inside the brackets is left open.
        EXPECT_EQ(logged[0].rfind("Config: " + m.logic.config().filePath().string() + " not read (", 0), 0u)
            << logged[0];
    }
}

// Missing folders are made for nobody but us, whatever the umask says.
TEST(Config, MissingFoldersAreMadePrivate) {
    // 0277 is the hard case: a folder asked for with 0700 would come out as 0500, and an ordinary
    // user could then make nothing inside it. The mode must therefore be set without relying on
    // the umask.
    for (const mode_t mask : {0000, 0022, 0277}) {
        const fs::path top = freshDir();
        // The umask belongs to the whole process, so it is put back as soon as the constructor has
        // run and the checks below work under the usual one.
        const mode_t saved = ::umask(mask);
        {
            // The constructor alone has to make all four folders, since they are checked before
            // anything is saved.
            PelmoraConfig config(top / "a" / "b", guestRoster());
            ::umask(saved);
            for (const fs::path& p : {top, top / "a", top / "a" / "b", config.folder()}) {
                struct stat st {};
                ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
                EXPECT_EQ(st.st_mode & 0777, 0700u) << p << " umask " << mask;
            }
            Machine m;
            EXPECT_TRUE(config.save(m.logic.settings())) << "umask " << mask;
        }
        ::umask(saved);
        fs::remove_all(top);
    }
}

// The settings folder is used only when it is a folder of ours that nobody else may write
// into; one of ours that was opened up is closed again before it is used.
TEST(Config, TheFolderMustBeOursAlone) {
    Machine opened;
    writeFile(opened.logic.config().filePath(), "WarpFactor=6\n");
    // Opened up only now, because building the machine has already made the folder private.
    fs::permissions(opened.logic.config().folder(), fs::perms::all);
    opened.logic.config().load(opened.logic.settings());
    EXPECT_EQ(opened.logic.settings().warpFactor, 6);
    EXPECT_EQ(fs::status(opened.logic.config().folder()).permissions() & fs::perms::all,
              fs::perms::owner_all);

    // Giving a folder away takes root. Other users stop here, with the first half of the test
    // already checked.
    if (::geteuid() != 0) GTEST_SKIP() << "no other user to hand a folder to";
    Machine theirs;
    writeFile(theirs.logic.config().filePath(), "WarpFactor=6\n");
    // Only the folder changes hands, and the file inside stays ours. Root could still read and
    // write there, so a refusal has to come from looking at the owner and not from a failed open.
    ASSERT_EQ(::chown(theirs.logic.config().folder().c_str(), 65534, 65534), 0);
    theirs.logic.config().load(theirs.logic.settings());
    EXPECT_EQ(theirs.logic.settings().warpFactor, 1);
    EXPECT_FALSE(theirs.logic.config().save(theirs.logic.settings()));
    EXPECT_EQ(readFile(theirs.logic.config().filePath()), "WarpFactor=6\n");
    // The log obeys the same rule as the settings file: with logging switched on, a command still
    // leaves no log behind.
    theirs.logic.runSettings().loggingEnabled = true;
    theirs.logic.shell().writeToLog("DIR", "");
    EXPECT_FALSE(fs::exists(theirs.logic.logPath()));
}

// A load changes only what the file names. Sound goes from off to on, while warp, which the file
// does not mention, keeps its 8.
TEST(Config, LoadLaysTheFileOverCurrentValues) {
    Machine m;
    m.logic.settings().warpFactor = 8;
    m.logic.settings().soundEnabled = false;
    writeFile(m.logic.config().filePath(), "Sound=ON\n");
    m.logic.config().load(m.logic.settings());
    EXPECT_TRUE(m.logic.settings().soundEnabled);
    EXPECT_EQ(m.logic.settings().warpFactor, 8);
}

// A disk that fills up halfway through the write.
class FullDiskConfig : public PelmoraConfig {
  public:
    using PelmoraConfig::PelmoraConfig;

  protected:
    // Half of the data really reaches the file before the failure is reported, so save() has
    // something to clean up and must heed the result.
    bool writeAll(int fd, std::string_view data) override {
        PelmoraConfig::writeAll(fd, data.substr(0, data.size() / 2));
        return false;
    }
};

TEST(Config, FailedSaveLeavesTheOldFileIntact) {
    Machine m;
    ASSERT_TRUE(m.logic.config().save(m.logic.settings()));
    const std::string before = readFile(m.logic.config().filePath());

    m.logic.settings().warpFactor = 9;
    // Built on the same base folder as the machine's own configuration, so it aims at the very
    // file that was saved above.
    FullDiskConfig full(m.dir, m.logic.guests());
    EXPECT_FALSE(full.save(m.logic.settings()));
    EXPECT_EQ(readFile(m.logic.config().filePath()), before);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(m.logic.config().folder()))
        ++entries;
    EXPECT_EQ(entries, 1) << "the half-written temporary file must be gone";

    // A folder that cannot exist (its parent is a file) fails quietly.
    const fs::path blocked = m.dir / "blocked";
    writeFile(blocked, "x");
    // Neither building this object nor loading through it may throw, although its folder can never
    // be made. The load leaves warp at the 9 set earlier.
    PelmoraConfig nowhere(blocked, m.logic.guests());
    EXPECT_FALSE(nowhere.save(m.logic.settings()));
    DOSLogic& l = m.logic;
    nowhere.load(l.settings());
    EXPECT_EQ(l.settings().warpFactor, 9);
}

// A save killed between writing its temporary file and the rename.
class KilledConfig : public PelmoraConfig {
  public:
    using PelmoraConfig::PelmoraConfig;

  protected:
    // SIGKILL cannot be caught, so no cleanup code runs and the half-written file stays behind.
    // Call this in a forked child only, as it ends the process it runs in.
    bool writeAll(int fd, std::string_view data) override {
        PelmoraConfig::writeAll(fd, data.substr(0, data.size() / 2));
        ::kill(::getpid(), SIGKILL);
        return false;
    }
};

// Sorted because a directory is listed in no fixed order. Capitals come before small letters here,
// which is why InWork stands ahead of backup1 in the expected lists.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Config, TemporaryFilesOfAKilledSaveGoAtTheNextLoadOrSave) {
    Machine m;
    m.logic.setExitPassword("hunter2");
    const fs::path folder = m.logic.config().folder();
    // The child shares the machine's folder. It reaches _exit only if the save returns, and then
    // the signal check fails. _exit also keeps the child from running the rest of the test and
    // removing the folder under its parent.
    auto killedSave = [&] {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KilledConfig(m.dir, m.logic.guests()).save(m.logic.settings());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    };
    killedSave();
    std::vector<std::string> left = namesIn(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".pelm.cfg.", 0), 0u);
    // The first half of the data already includes the password line, so a leftover file carries
    // the hash, though never the plain word.
    EXPECT_NE(readFile(folder / left[0]).find("Password=pbkdf2-sha256$"), std::string::npos);

    // A save in progress holds its file locked; other names are not ours.
    writeFile(folder / ".pelm.cfg.InWork", "");
    // The lock lasts until this descriptor is closed. Until then a cleanup has to take the file
    // for a save still under way, although its name looks like that of any leftover.
    const int inWork = ::open((folder / ".pelm.cfg.InWork").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(inWork, LOCK_EX), 0);
    // Seven characters after the last dot, where InWork has six. This name is kept even though
    // nobody holds a lock on it.
    writeFile(folder / ".pelm.cfg.backup1", "");
    writeFile(folder / "notes", "");
    m.logic.config().load(m.logic.settings());
    // The load has removed the killed save's file and left the locked one and the two foreign
    // names.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".pelm.cfg.InWork", ".pelm.cfg.backup1", "notes"}));
    ::close(inWork);

    killedSave(); // its own start already took the unlocked one away
    // backup1, notes and the new leftover. InWork was unlocked just before, so the killed save
    // cleared it away before it was stopped.
    ASSERT_EQ(namesIn(folder).size(), 3u);
    ASSERT_TRUE(m.logic.config().save(m.logic.settings()));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".pelm.cfg.backup1", "notes", "pelm.cfg"}));
}

// A file the user made read-only: the save leaves it as it is and says why; it still loads.
TEST(Config, AReadOnlyFileIsLeftAloneAndTheSaveSaysSo) {
    Machine m;
    m.logic.settings().warpFactor = 4;
    ASSERT_TRUE(m.logic.config().save(m.logic.settings()));
    const fs::path file = m.logic.config().filePath();
    const std::string before = readFile(file);
    // Replaces all permission bits, leaving 0400. A rename needs write permission on the folder
    // and not on the file it replaces, so without a check of its own a save would swap the file
    // out all the same.
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
    m.logic.settings().warpFactor = 9;
    std::string why;
    EXPECT_FALSE(m.logic.config().save(m.logic.settings(), &why));
    EXPECT_EQ(why, file.string() + " is read-only, so it is left as it is");
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read);
    // The refused save must not leave a temporary file behind either.
    EXPECT_EQ(namesIn(m.logic.config().folder()), (std::vector<std::string>{"pelm.cfg"}));
    // Memory still holds the 9 that was never saved, so getting 4 shows that the read-only file
    // was really read.
    m.logic.config().load(m.logic.settings());
    EXPECT_EQ(m.logic.settings().warpFactor, 4);
}

TEST(Config, SaveRecreatesAMissingFolder) {
    Machine m;
    // The folder existed from the time the machine was built. Taking it away afterwards means that
    // save() must make it again itself, and just as private as before.
    fs::remove_all(m.logic.config().folder());
    ASSERT_TRUE(m.logic.config().save(m.logic.settings()));
    EXPECT_EQ(readFile(m.logic.config().filePath()), kDefaultFile);
    struct stat st {};
    ASSERT_EQ(::stat(m.logic.config().folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

} // namespace
