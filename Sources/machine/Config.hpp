// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reader and writer of the configuration file "Pelmora/pelm.cfg".
#include <filesystem>
#include <string>
#include <string_view>

#include "GuestDescriptor.hpp"

struct MachineSettings;

class PelmoraConfig {
  public:
    // `supportDir` stands for Application Support; the file lives in its "Pelmora" folder,
    // which is made here (mode 0700, as is every missing folder above it) when it is missing.
    // `guests` are the guests whose levels the file holds, in the order it writes them.
    PelmoraConfig(std::filesystem::path supportDir, GuestRoster guests);
    virtual ~PelmoraConfig() = default;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path filePath() const { return folder_ / "pelm.cfg"; }

    // Lays the file's settings over `settings`; a missing or unreadable file changes nothing.
    void load(MachineSettings& settings);
    // Replaces the file whole (temporary file, fsync, rename; mode 0600). On any failure the
    // old file stays as it was, the answer is false and `why` says what went wrong.
    bool save(const MachineSettings& settings, std::string* why = nullptr);

    // The text `save` writes.
    static std::string render(const MachineSettings& settings, const GuestRoster& guests);
    // Applies one text in the file's format (what `load` does after reading).
    static void apply(std::string_view text, MachineSettings& settings, const GuestRoster& guests);

  protected:
    // Writes all of `data` to `fd`; false on any error. A seam for tests that fake a full disk.
    virtual bool writeAll(int fd, std::string_view data);

  private:
    // The folder is a folder of ours that nobody else may write into (one of ours that was
    // opened up is closed again); otherwise nothing in it is read or written (logged).
    bool folderUsable(std::string* why = nullptr) const;

    std::filesystem::path folder_;
    GuestRoster guests_;
};
