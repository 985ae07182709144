#include "QLCartridgeFiles.hpp"

#include "ql/psion/PsionText.hpp"

std::optional<std::size_t> QLCartridge::findFile(std::string_view name) const {
    const std::string wanted = psion::lower(name);
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].name == wanted) return i;
    return std::nullopt;
}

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

std::variant<QLDevice, std::string> qlDevice(std::string_view text) {
    std::string u;
    for (unsigned char c : text) {
        if (c == 0xDF)
            u += "SS"; // the sharp s has no capital of its own
        else
            u.push_back(static_cast<char>(psion::upper(c)));
    }
    auto letter = [](unsigned char c) { return psion::isLetter(c); };
    if (u.size() <= 4 || !letter(static_cast<unsigned char>(u[0])) ||
        !letter(static_cast<unsigned char>(u[1])) || !letter(static_cast<unsigned char>(u[2])) ||
        !psion::isNumeric(static_cast<unsigned char>(u[3])) || u[4] != '_')
        return std::string(QLCartMessages::badName);
    if (!psion::startsWith(u, "MDV")) return std::string(QLCartMessages::notFound);
    QLDevice device;
    // A numeric character that is no plain digit reads as drive 0.
    device.drive = psion::isAsciiDigit(static_cast<unsigned char>(u[3])) ? u[3] - '0' : 0;
    device.name = psion::lower(std::string_view(u).substr(5));
    return device;
}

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
