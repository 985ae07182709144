// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one floppy the GEM desktop browses: a read-only tree of entries, the two text files it
// can show, and the listing in the order a window shows it. Drive B lists drive A's disk.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "VornFilesystem.hpp"

class RandomSource;

// The sort order of every window.
enum class GemSort { name, date, size, type };

// A file entry from "NAME.EXT" (split at the first dot), size, date and time.
VornFile gemF(std::string_view nameDotExt, std::int64_t size, std::string_view date, std::string_view time);
// A folder entry.
VornFile gemFolder(std::string_view name, std::string_view date, std::string_view time);

// Directory path ("A:\", "A:\GAMES\") to its entries in stored order (GemFloppyData.cpp).
const std::map<std::string, std::vector<VornFile>>& gemFloppy();
const std::vector<std::string>& gemReadme();
const std::vector<std::string>& gemDesktopInf();

// Folders first, then by the sort order; equal keys keep the stored order. A path that is not
// one of the disk's directories (exactly, with its final backslash) lists nothing.
std::vector<VornFile> gemListing(std::string_view path, GemSort sort);
// year * 10000 + month * 100 + day; 0 unless the date has three numeric parts.
int gemDateKey(const VornFile& entry);
// What Show displays: the two text files, or 18 fresh lines of random symbols for any other.
std::vector<std::string> gemDocumentLines(const VornFile& entry, RandomSource& random);
// PRG, APP, TOS and TTP files start (and end in bombs).
bool gemIsProgram(const VornFile& entry);
