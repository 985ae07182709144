// SPDX-License-Identifier: GPL-2.0-or-later
#include "QLCartridgeFiles.hpp"

#include "psion/PsionText.hpp"

// Only the wanted name is lowered, so a stored name containing a capital would never be found.
std::optional<std::size_t> QLCartridge::findFile(std::string_view name) const {
    const std::string wanted = psion::lower(name);
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].name == wanted) return i;
    return std::nullopt;
}

// Replacing is tried first, so an existing file can be stored again even with no sector free. A
// new name is kept as given, so it must arrive in small letters.
bool QLCartridge::store(std::string_view name, QLCartContent content) {
    if (auto i = findFile(name)) {
        files[*i].content = std::move(content);
        return true;
    }
    if (free < kQLFileSectors) return false;
    files.push_back({std::string(name), std::move(content)});
    free -= kQLFileSectors;
    return true;
}

// "100 PRINT" gives 100 and "PRINT". Digits that readInteger cannot turn into a number drop the
// line too. Order and repeated numbers are kept; in LOAD the later line then wins.
std::vector<std::pair<long long, std::string>> qlReadProgramLines(const std::vector<std::string>& lines) {
    std::vector<std::pair<long long, std::string>> out;
    for (const auto& line : lines) {
        std::size_t n = 0;
        while (n < line.size() && psion::isAsciiDigit(static_cast<unsigned char>(line[n])))
            ++n;
        auto number = psion::readInteger(std::string_view(line).substr(0, n));
        if (n == 0 || !number) continue;
        out.emplace_back(*number, psion::trimBlanks(std::string_view(line).substr(n)));
    }
    return out;
}
