// SPDX-License-Identifier: GPL-2.0-or-later
#include "Config.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DebugLog.hpp"
#include "MachineSettings.hpp"
#include "PasswordHash.hpp"
#include "SafeFile.hpp"
#include "Text.hpp"

namespace {

// Some forty short lines; anything much larger is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// A text of nothing but blanks comes back empty, since the first loop eats it all. The result is a
// view into the caller's text, so it must not outlive it.
std::string_view trimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view s) {
    // Each round takes one character: the lead byte gives the length and the top bits, and each
    // following byte adds six more. E2 82 AC starts with 2, becomes 0x82 and then 0x20AC, which is
    // above the three-byte minimum and so passes.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below could
        // read past it.
        if (i + static_cast<std::size_t>(len) > s.size()) return false;
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point that needs each length, indexed by length; the first two entries are
        // only fillers. C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is refused
        // as overlong. ED A0 80 gives 0xD800 and fails as a surrogate.
        static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

// Whatever is not one of these four words counts as off, so a misspelt value switches the flag off
// instead of leaving it as it was.
bool flagValue(std::string_view value) {
    const std::string v = Text::asciiUpper(value);
    return v == "ON" || v == "TRUE" || v == "1" || v == "YES";
}

// Outside lo to hi there is no value and the caller keeps the old setting; inside, the value is
// cut to settingsMax. With 1, no limit and 300, "0" is ignored, "5000" gives 300 and a number of
// thirty digits also gives 300. With 1 to 9, "12" is ignored, not cut to 9.
std::optional<int> rangedValue(std::string_view value, long long lo, long long hi, long long settingsMax) {
    auto n = Text::parseDecimal(value);
    // A whole number too large for 64 bits is still above every upper bound: where there is no
    // upper bound of the reader's own, it counts as the largest the settings offer.
    if (!n && hi == INT64_MAX && !value.empty() && value.front() != '-') {
        const std::string_view digits = value.front() == '+' ? value.substr(1) : value;
        if (!digits.empty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            n = INT64_MAX;
    }
    if (!n || *n < lo || *n > hi) return std::nullopt;
    return static_cast<int>(std::min(*n, settingsMax));
}

// As an upper bound this also switches on the special case for oversized numbers in rangedValue.
constexpr long long kNoLimit = INT64_MAX;

using Apply = void (*)(MachineSettings&, std::string_view);

// Each integer goes through the reader's own window first, then is held to no more than the
// settings window offers, so a huge value can never overflow the field.
template <int MachineSettings::*field, long long lo, long long hi, long long settingsMax>
void setInteger(MachineSettings& settings, std::string_view value) {
    if (auto v = rangedValue(value, lo, hi, settingsMax)) settings.*field = *v;
}

// The field is a template argument, so each setting gets a plain function that fits the Apply
// pointer in the table.
template <bool MachineSettings::*field> void setFlag(MachineSettings& settings, std::string_view value) {
    settings.*field = flagValue(value);
}

// The key must be in capitals, because applyLine compares it with the capitalised key from the
// file.
struct Setting {
    const char* key;
    Apply apply;
};

// Several keys may lead to one field, such as HDD and HARDDISK; render writes just one of them.
// Where a file holds both, the later line wins.
const Setting kSettings[] = {
    {"AUTORUN", setFlag<&MachineSettings::autorunEnabled>},
    {"AUTOTYPESTART", setInteger<&MachineSettings::autoTypeStart, 1, kNoLimit, 300>},
    {"AUTODELAY", setInteger<&MachineSettings::autoDelay, 0, kNoLimit, 30>}, // the settings allow 0
    {"SOUND", setFlag<&MachineSettings::soundEnabled>},
    {"VOLUME",
     [](MachineSettings& settings, std::string_view value) {
         if (auto v = rangedValue(value, 0, 100, 100)) settings.soundVolume = *v;
     }},
    {"BREAK", setFlag<&MachineSettings::breakEnabled>},
    {"HDD", setFlag<&MachineSettings::hddEnabled>},
    {"HARDDISK", setFlag<&MachineSettings::hddEnabled>},
    {"SAVER", setFlag<&MachineSettings::saverEnabled>},
    {"SAVERSTART", setInteger<&MachineSettings::saverStart, 1, kNoLimit, 3600>},
    {"DOSSAVERSTART", setInteger<&MachineSettings::saverStart, 1, kNoLimit, 3600>},
    {"WARPFACTOR", setInteger<&MachineSettings::warpFactor, 1, 9, 9>},
    {"WARP", setInteger<&MachineSettings::warpFactor, 1, 9, 9>},
    {"PASSWORD", [](MachineSettings& settings,
                    std::string_view value) { settings.exitPassword = PasswordHash::normalize(value); }},
    {"LOG", setFlag<&MachineSettings::loggingEnabled>},
    {"LOGGING", setFlag<&MachineSettings::loggingEnabled>},
    {"LOCKONEXIT", setFlag<&MachineSettings::lockOnExit>},
    {"AUTOMIX", setInteger<&MachineSettings::autoMixLevel, 0, 4, 4>},
};

// The table is searched first, then sound systems, sound effects and guests, so an earlier group
// takes a key that a later one also knows. A key found nowhere changes nothing.
void applyLine(std::string_view key, std::string_view value, MachineSettings& settings,
               const GuestRoster& guests) {
    const std::string k = Text::asciiUpper(key);
    for (const Setting& setting : kSettings) {
        if (k == setting.key) {
            setting.apply(settings, value);
            return;
        }
    }
    if (auto system = SoundSystems::fromConfigKey(k)) {
        settings.systemSound[*system] = flagValue(value);
    } else if (auto effect = SoundEffects::fromConfigKey(k)) {
        settings.soundEffects[*effect] = flagValue(value);
    } else if (const GuestDescriptor* guest = AutoGuests::fromConfigKey(guests, k)) {
        // The level is stored under the guest's id, not its configuration key. A value that
        // levelFrom cannot read leaves the guest's level alone.
        if (auto level = AutoGuests::levelFrom(value)) settings.autoGuestLevels[guest->id] = *level;
    }
}

// A save writes ".pelm.cfg.XXXXXX" first and renames it; one that was killed on the way leaves
// it behind, with the password's hash in it.
constexpr const char* kTemporaryPrefix = ".pelm.cfg.";

void removeStaleTemporaries(const std::filesystem::path& folder) {
    if (const int removed = SafeFile::removeStaleTemporaries(folder, "pelm.cfg"); removed > 0)
        debugLog("Config: removed " + std::to_string(removed) +
                 " temporary file(s) left by an unfinished save");
}

const char* onOff(bool on) {
    return on ? "ON" : "OFF";
}

} // namespace

// The result of making the folder is not kept: load then simply finds no usable folder, and save
// tries again and reports the error.
PelmoraConfig::PelmoraConfig(std::filesystem::path supportDir, GuestRoster guests)
    : folder_(std::move(supportDir) / "Pelmora"), guests_(std::move(guests)) {
    SafeFile::makePrivateFolders(folder_);
}

bool PelmoraConfig::folderUsable(std::string* reason) const {
    std::string why;
    if (SafeFile::isPrivateFolder(folder_, &why)) return true;
    // Our own folder that others may write into was opened up by hand: close it again.
    struct stat st {};
    // The mode is changed only on a directory that belongs to the effective user. When that
    // succeeds the folder counts as usable, and the finding goes to the log but not to `reason`,
    // which is filled only along with a false answer.
    if (::stat(folder_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        ::chmod(folder_.c_str(), 0700) == 0) {
        debugLog("Config: " + folder_.string() + " was open to others (" + why + "); now only ours");
        return true;
    }
    debugLog("Config: " + folder_.string() + " not used (" + why + ")");
    if (reason) *reason = folder_.string() + ": " + why;
    return false;
}

// Works on the text alone and applies lines in order, so the last of several lines with the same
// key decides. Settings the text does not mention keep their values, which is how load lays the
// file over existing settings.
void PelmoraConfig::apply(std::string_view text, MachineSettings& settings, const GuestRoster& guests) {
    // Editors elsewhere may start the file with a byte-order mark: it is no part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a line feed is still handled: the rest becomes empty and the loop
        // ends after it.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // a file edited elsewhere
        if (line.empty()) continue;
        // Equals signs at the start are skipped and the next one splits the line, so "=Sound=ON"
        // has the key "Sound", and "Password=a=b" has the value "a=b".
        const std::size_t start = line.find_first_not_of('=');
        if (start == std::string_view::npos) continue;
        const std::size_t eq = line.find('=', start);
        // Lines without a separator, such as the heading that render writes, drop out here.
        // "Sound=" is skipped too and leaves the flag alone, while "Sound= " passes, is trimmed to
        // an empty value and switches the flag off.
        if (eq == std::string_view::npos || eq + 1 == line.size()) continue;
        applyLine(trimBlanks(line.substr(start, eq - start)), trimBlanks(line.substr(eq + 1)), settings,
                  guests);
    }
}

void PelmoraConfig::load(MachineSettings& settings) {
    if (!folderUsable()) return;
    removeStaleTemporaries(folder_);
    // Whatever stands there (a folder, a FIFO, a huge or unreadable file) counts as no file.
    std::string why;
    // The reason starts empty, so a read that fails without giving one stays out of the log.
    const std::optional<std::string> text = SafeFile::readRegular(filePath(), kMaxFileBytes, &why);
    if (!text || !isUtf8(*text)) {
        if (text || !why.empty())
            debugLog("Config: " + filePath().string() + " not read (" + (text ? "not UTF-8 text" : why) +
                     "); the settings stay as they were");
        return;
    }
    apply(*text, settings, guests_);
}

// Builds the whole file from the settings, so comments and unknown keys added by hand are gone
// after the next save. Keys are in mixed case for reading; applyLine capitalises them again.
std::string PelmoraConfig::render(const MachineSettings& settings, const GuestRoster& guests) {
    std::string out = "# Pelmora Configuration\n# Edit this file or use the SETUP command\n\n";
    auto line = [&out](std::string_view key, std::string_view value) {
        out.append(key).append("=").append(value).append("\n");
    };
    auto number = [&line](std::string_view key, int value) { line(key, std::to_string(value)); };
    line("AutoRun", onOff(settings.autorunEnabled));
    number("AutoTypeStart", settings.autoTypeStart);
    number("AutoDelay", settings.autoDelay);
    line("Sound", onOff(settings.soundEnabled));
    number("Volume", settings.soundVolume);
    line("Break", onOff(settings.breakEnabled));
    line("HDD", onOff(settings.hddEnabled));
    line("Saver", onOff(settings.saverEnabled));
    number("SaverStart", settings.saverStart);
    number("WarpFactor", settings.warpFactor);
    // Only ever the stored form, whatever the field holds (a plain value set there directly).
    line("Password", PasswordHash::normalize(settings.exitPassword));
    line("Log", onOff(settings.loggingEnabled));
    line("LockOnExit", onOff(settings.lockOnExit));
    for (SoundSystem s : SoundSystems::allCases) {
        const auto it = settings.systemSound.find(s);
        // An effect or system with no entry in its map counts as on, here and in the effects
        // below.
        line(SoundSystems::configKey(s), onOff(it == settings.systemSound.end() || it->second));
    }
    for (SoundEffect e : SoundEffects::allCases) {
        const auto it = settings.soundEffects.find(e);
        line(SoundEffects::configKey(e), onOff(it == settings.soundEffects.end() || it->second));
    }
    number("AutoMix", settings.autoMixLevel);
    for (const GuestDescriptor& guest : guests) {
        // The level is an index into levelNames, so it is held to 0 to 3 before the lookup.
        const int level = std::clamp(AutoGuests::level(settings.autoGuestLevels, guest), 0, 3);
        line(guest.ghost.configKey, AutoGuests::levelNames[static_cast<std::size_t>(level)]);
    }
    return out;
}

// save reaches this through the virtual call, so a subclass can make the write fail and take save
// down its clean-up path.
bool PelmoraConfig::writeAll(int fd, std::string_view data) {
    return SafeFile::writeAll(fd, data);
}

// Everything that can refuse the save is checked before the temporary file is made, and the real
// file is touched only by the rename. Until then a failure leaves the old contents in place.
bool PelmoraConfig::save(const MachineSettings& settings, std::string* why) {
    const auto failed = [&](const std::filesystem::path& where, int error) {
        if (why) *why = where.string() + ": " + std::strerror(error);
        return false;
    };
    const std::string text = render(settings, guests_);
    // If no error number was left behind, ENOTDIR stands in, so the message still has a cause.
    if (!SafeFile::makePrivateFolders(folder_)) return failed(folder_, errno ? errno : ENOTDIR);
    if (!folderUsable(why)) return false;
    // A rename needs write permission on the folder, not on the file it replaces, so a read-only
    // file would be replaced without this test.
    if (SafeFile::isReadOnly(filePath())) {
        if (why) *why = filePath().string() + " is read-only, so it is left as it is";
        return false;
    }
    // Never a file that the next load would refuse.
    if (text.size() > kMaxFileBytes) {
        if (why)
            *why = filePath().string() + " would be larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    removeStaleTemporaries(folder_);
    std::string tmpl = (folder_ / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
    // mkstemp writes the chosen name back into tmpl, which the rename and the unlink then use. The
    // file lies in the same folder as its target, so the rename stays within one file system.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return failed(folder_, errno);
    // Held until the rename: a save in progress is not stale.
    errno = 0;
    const bool locked = ::flock(fd, LOCK_EX) == 0;
    // Each step runs only if the one before it succeeded. The fsync must precede the rename, or a
    // crash could leave the real name on contents that had not reached the disk.
    const bool renamed = locked && ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0 &&
                         ::rename(tmpl.c_str(), filePath().c_str()) == 0;
    // Taken before unlink and close, which may change errno. EIO stands in when a step failed
    // without setting it, as an overridden writeAll may.
    const int error = errno ? errno : EIO;
    if (!renamed) ::unlink(tmpl.c_str());
    ::close(fd);
    if (!renamed) return failed(filePath(), error);
    // The rename itself survives a crash only once the folder is on disk too.
    if (const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
