// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The microdrive cartridge in mdv1_ (the type QLCartridge.hpp leaves opaque): files in memory
// only. Every boot of the QL starts with
// the same nine demonstration files and 96 free sectors of 221; what is saved is gone when
// the QL is left.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "psion/AbacusFormula.hpp"
#include "psion/EaselDocument.hpp"

enum class QLPsionApp { abacus, easel };

// What a file holds.
struct QLCartContent {
    struct Basic {
        std::vector<std::string> lines; // each begins with its line number
        bool operator==(const Basic&) const = default;
    };
    struct Program {
        QLPsionApp app;
        bool operator==(const Program&) const = default;
    };
    struct Abacus {
        QLSheet cells;
        bool operator==(const Abacus&) const = default;
    };
    struct Easel {
        QLEaselDoc doc;
        bool operator==(const Easel&) const = default;
    };
    struct Other {
        bool operator==(const Other&) const = default;
    };
    std::variant<Basic, Program, Abacus, Easel, Other> value = Other{};

    static QLCartContent basic(std::vector<std::string> lines) { return {Basic{std::move(lines)}}; }
    static QLCartContent program(QLPsionApp app) { return {Program{app}}; }
    static QLCartContent abacus(QLSheet cells) { return {Abacus{std::move(cells)}}; }
    static QLCartContent easel(QLEaselDoc doc) { return {Easel{std::move(doc)}}; }
    static QLCartContent other() { return {Other{}}; }

    template <class T> const T* as() const { return std::get_if<T>(&value); }
    bool operator==(const QLCartContent&) const = default;
};

struct QLFile {
    std::string name; // without the device, in small letters
    QLCartContent content;
    bool operator==(const QLFile&) const = default;
};

// The nine demonstration files, in the order DIR shows them.
std::vector<QLFile> defaultCart();

inline constexpr int kQLCartSectors = 221;
inline constexpr int kQLCartFreeAtBoot = 96;
// What one saved file costs.
inline constexpr int kQLFileSectors = 3;

class QLCartridge {
  public:
    std::vector<QLFile> files = defaultCart();
    int free = kQLCartFreeAtBoot;

    // The first file of that name (compared in small letters).
    std::optional<std::size_t> findFile(std::string_view name) const;
    // A Psion program's Save: replaces a file's content in place at no cost, or appends a
    // new file for three sectors; false, nothing changed, when a new file does not fit.
    bool store(std::string_view name, QLCartContent content);
};

// The lines SAVE writes: ascending line numbers, each "number text".
template <class Program> std::vector<std::string> qlProgramLines(const Program& program) {
    std::vector<std::string> lines;
    for (const auto& [number, text] : program)
        lines.push_back(std::to_string(number) + " " + text);
    return lines;
}

// LOAD's reading of a BASIC file: the leading digits as the line number and the rest, trimmed
// of blanks and tabs (and then normalised by the caller); a line without a number is skipped.
std::vector<std::pair<long long, std::string>> qlReadProgramLines(const std::vector<std::string>& lines);

// The SuperBASIC errors of the cartridge commands.
struct QLCartMessages {
    static constexpr std::string_view badName = "bad name";
    static constexpr std::string_view notFound = "not found";
    static constexpr std::string_view alreadyExists = "already exists";
    static constexpr std::string_view driveFull = "drive full";
    static constexpr std::string_view badParameter = "bad parameter";
    static constexpr std::string_view badLine = "bad line";
    static constexpr std::string_view mediumName = "PELMORA";
    static constexpr std::string_view sectorsSuffix = "/221 sectors";
};
