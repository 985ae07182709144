// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// User defaults in ~/.config/Pelmora/Pelmora.conf ($XDG_CONFIG_HOME first), in the INI form
// earlier versions wrote through QSettings: a [General] group of key=value lines, so their
// files still load. The file gets the rules of every file of ours: a regular file of this user
// with one link, at most 1 MB, replaced whole by a rename, never written through a link, and
// its lock path a regular file. When the file or the lock path breaks them the defaults live
// in memory only for this run, and the debug log says why. A file the user made read-only is
// read but never replaced, and nothing is written that the reader would refuse.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "HostPorts.hpp"

class QtUserDefaults final : public UserDefaults {
  public:
    QtUserDefaults();
    // The file at `path` (tests).
    explicit QtUserDefaults(std::filesystem::path path);

    std::optional<long long> integer(const std::string& key) override;
    void setInteger(const std::string& key, long long value) override;
    bool boolean(const std::string& key) override;
    void setBoolean(const std::string& key, bool value) override;
    void remove(const std::string& key) override;
    std::optional<std::string> text(const std::string& key) override;
    void setText(const std::string& key, const std::string& value) override;

    // Whether the defaults live in memory only (the file or its lock path is not usable).
    bool memoryOnly() const { return memoryOnly_; }
    std::optional<std::string> cannotSave() const override { return problem_; }

    // The file's text for `values` (the [General] group) after the lines of other groups.
    struct Contents {
        std::map<std::string, std::string> values;
        std::vector<std::string> otherGroups; // lines of other groups, kept as they were
    };
    static Contents parse(std::string_view text);
    static std::string render(const Contents& contents);

  private:
    // Reads the file; false (with `why`) when it is there but not one we may use.
    bool read(Contents& out, std::string& why) const;
    // Applies one change under the lock, to the file's latest contents, and writes it back.
    void change(const std::string& key, const std::optional<std::string>& value);
    void goMemoryOnly(const std::string& why);
    void cannotWrite(const std::string& key, const std::string& why);

    std::filesystem::path path_;
    Contents contents_;
    bool memoryOnly_ = false;
    std::optional<std::string> problem_; // why the last write was not made
};
