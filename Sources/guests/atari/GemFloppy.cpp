// SPDX-License-Identifier: GPL-2.0-or-later
#include "GemFloppy.hpp"

#include <algorithm>

#include "RandomSource.hpp"
#include "Text.hpp"

// Builds the floppy's entries and turns the stored tree into what a window or Show needs. gemF and
// gemFolder make the entries that the disk table is written with. gemListing copies one directory
// out of that table and sorts the copy, with gemDateKey supplying the date order, so the shared
// table keeps its stored order. The remaining functions decide by name or extension what an entry
// displays or whether it runs.
VornFile gemF(std::string_view nameDotExt, std::int64_t size, std::string_view date, std::string_view time) {
    std::vector<std::string_view> pieces;
    const std::size_t dot = nameDotExt.find('.');
    const std::string_view first = nameDotExt.substr(0, dot);
    const std::string_view rest =
        dot == std::string_view::npos ? std::string_view{} : nameDotExt.substr(dot + 1);
    // Empty pieces are dropped before the name is assigned, so ".INF" becomes the name INF with no
    // extension. "A.B.C" splits into A and B.C.
    if (!first.empty()) pieces.push_back(first);
    if (!rest.empty()) pieces.push_back(rest);
    VornFile f;
    f.name = pieces.empty() ? std::string() : std::string(pieces[0]);
    f.ext = pieces.size() > 1 ? std::string(pieces[1]) : std::string();
    f.size = size;
    f.date = date;
    f.time = time;
    f.isDir = false;
    return f;
}

VornFile gemFolder(std::string_view name, std::string_view date, std::string_view time) {
    VornFile f;
    f.name = name;
    f.size = 0;
    f.date = date;
    f.time = time;
    f.isDir = true;
    return f;
}

int gemDateKey(const VornFile& entry) {
    std::vector<long long> numbers;
    std::string_view rest = entry.date;
    while (!rest.empty()) {
        const std::size_t dash = rest.find('-');
        const std::string_view piece = rest.substr(0, dash);
        // Pieces that are empty or not numeric are skipped, so "03-14" yields two numbers and the
        // key 0.
        if (!piece.empty())
            if (const auto n = Text::parseDecimal(piece)) numbers.push_back(*n);
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    if (numbers.size() != 3) return 0;
    // Moves the year to the front so that a later date is a larger number: "03-14-87" gives
    // 870314.
    return static_cast<int>(numbers[2] * 10000 + numbers[0] * 100 + numbers[1]);
}

std::vector<VornFile> gemListing(std::string_view path, GemSort sort) {
    std::string key(path);
    // Only the prefix changes: "B:\GAMES\" is looked up as "A:\GAMES\".
    if (key.rfind("B:", 0) == 0) key.replace(0, 2, "A:");
    const auto& disk = gemFloppy();
    const auto it = disk.find(key);
    if (it == disk.end()) return {};
    std::vector<VornFile> list = it->second;
    auto before = [sort](const VornFile& a, const VornFile& b) {
        // Settled before the sort order is looked at, so folders lead in all four orders.
        if (a.isDir != b.isDir) return a.isDir;
        switch (sort) {
        case GemSort::name:
            return a.fullName() < b.fullName();
        case GemSort::date:
            // Newest first, and the size order below likewise puts the largest first. Equal
            // entries compare false both ways, as stable_sort requires.
            return gemDateKey(a) > gemDateKey(b);
        case GemSort::size:
            return a.size > b.size;
        case GemSort::type:
            if (a.ext != b.ext) return a.ext < b.ext;
            return a.name < b.name;
        }
        return false;
    };
    std::stable_sort(list.begin(), list.end(), before);
    return list;
}

std::vector<std::string> gemDocumentLines(const VornFile& entry, RandomSource& random) {
    const std::string name = entry.fullName();
    // Matched by name alone, whichever directory the entry is in.
    if (name == "README.TXT") return gemReadme();
    if (name == "DESKTOP.INF") return gemDesktopInf();
    std::vector<std::string> lines;
    for (int i = 0; i < 18; ++i) {
        std::string line(static_cast<std::size_t>(30 + random.uniformInt(0, 48)), ' ');
        for (char& c : line)
            c = static_cast<char>(random.uniformInt(0x21, 0xFE));
        lines.push_back(std::move(line));
    }
    return lines;
}

bool gemIsProgram(const VornFile& entry) {
    if (entry.isDir) return false;
    return entry.ext == "PRG" || entry.ext == "APP" || entry.ext == "TOS" || entry.ext == "TTP";
}
