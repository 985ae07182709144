// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The simulated drive C:: every directory's entries and subdirectory names in memory, a
// volume label, and the list of deleted paths. Nothing here touches the host's disks apart
// from reading the readme resource. No lock: only the machine's worker uses it while it runs.
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry of the drive. A plain value, never changed once made.
struct VornFile {
    std::string name; // upper case, no dot; "." and ".." for the self and parent entries
    std::string ext;  // upper case, up to three characters, empty for none
    std::int64_t size = 0;
    std::string date; // "MM-DD-YY"
    std::string time; // " 4:22p": hour right-aligned in two places, minutes, a or p
    bool isDir = false;

    // NAME or NAME.EXT.
    std::string fullName() const;
    // DIR's name column: name in 8, a blank, extension in 3 (cut or padded).
    std::string dirName() const;
    // DIR's size column: "<DIR>" left-aligned or the grouped size right-aligned, in 14.
    std::string dirSize() const;

    bool operator==(const VornFile&) const = default;
};

// Decimal digits with "," between groups of three: 1,273,356,288; -4,096.
std::string formatNumber(std::int64_t n);

struct VornFileCount {
    int count = 0;
    std::vector<VornFile> files;
};

class VornFilesystem {
  public:
    // The readme resource comes from the resource bundle.
    VornFilesystem();
    // The readme resource is the given file, or absent.
    explicit VornFilesystem(std::optional<std::filesystem::path> readme);
    VornFilesystem(const VornFilesystem&) = delete;
    VornFilesystem& operator=(const VornFilesystem&) = delete;

    std::string volumeLabel = "MS-DOS";
    const std::string serialNumber = "1830-AZF7";
    const std::int64_t totalDiskSpace = 2147155968;
    // Never changes: deleting or copying files leaves the free space as it is.
    const std::int64_t freeDiskSpace = 1273356288;
    static constexpr std::size_t maxDeletes = 200;

    // Full upper-case paths of deleted entries, oldest first, no duplicates.
    const std::deque<std::string>& deletedFiles() const { return deletedFiles_; }
    // Keyed by normalised path: the entries in listing order.
    const std::map<std::string, std::vector<VornFile>>& directories() const { return directories_; }
    // Keyed by normalised path: the subdirectory names in TREE order.
    const std::map<std::string, std::vector<std::string>>& subdirectories() const { return subdirectories_; }

    // Forgets deletions, copies and the label and fills the drive again.
    void reset();

    // The visible entries of a directory, optionally filtered by a DOS wildcard; empty when
    // the directory does not exist or nothing matches.
    std::vector<VornFile> getFiles(const std::string& path,
                                   const std::optional<std::string>& pattern = std::nullopt) const;
    std::vector<std::string> getSubdirs(const std::string& path) const;
    bool dirExists(const std::string& path) const;
    // A visible entry (directories, "." and ".." included) of that directory has this name.
    bool fileExists(const std::string& path, const std::string& filename) const;
    // Records one path as deleted, whether or not an entry bears that name.
    void deleteFile(const std::string& path, const std::string& filename);
    // Marks every matching visible file (not directory) deleted; returns how many.
    int deleteFiles(const std::string& path, const std::string& pattern);
    VornFileCount countFiles(const std::string& path, const std::string& pattern) const;
    // Puts the entry into the directory (creating a listing for an unknown path) unless one of
    // that name is there already, and makes that name visible again.
    void copyFile(const VornFile& file, const std::string& toPath);
    // The text TYPE shows, decided by the end of the name alone.
    std::optional<std::string> getFileContent(const std::string& filename) const;

    // Anchored DOS wildcard test, exact characters ("*" any run, "?" exactly one).
    static bool matchWildcard(std::string_view pattern, std::string_view name);
    static std::string normalizePath(std::string_view path);

    // The readme's time and date as the drive shows them: (15, 5) gives " 3:05p", (0, 0)
    // "12:00a"; (4, 22, 2026) gives "04-22-26".
    static std::string timeText(int hour, int minute);
    static std::string dateText(int month, int day, int year);

  private:
    std::int64_t readmeSize() const;
    std::string readmeDate() const;
    std::string readmeTime() const;
    std::optional<std::string> readmeContent() const;
    std::optional<std::tm> readmeModified() const;
    void buildFilesystem();
    void recordDeleted(const std::string& fullPath);

    std::optional<std::filesystem::path> readme_;
    std::deque<std::string> deletedFiles_;
    std::map<std::string, std::vector<VornFile>> directories_;
    std::map<std::string, std::vector<std::string>> subdirectories_;
};
