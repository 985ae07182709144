#include "AutoMode.hpp"

#include "DOSLogic.hpp"

namespace AutoGuests {
namespace {
constexpr const char* kRaw[5] = {"linux", "win95", "c64", "atari", "ql"};
}
std::string_view rawValue(AutoGuest g) { return kRaw[static_cast<int>(g)]; }
std::optional<AutoGuest> fromRawValue(std::string_view raw) {
    for (auto g : allCases)
        if (rawValue(g) == raw) return g;
    return std::nullopt;
}
std::map<AutoGuest, int> defaultLevels() {
    std::map<AutoGuest, int> m;
    for (auto g : allCases) m[g] = 2;
    return m;
}
} // namespace AutoGuests

AutoMode::AutoMode(DOSScreen& s, DOSKeyboard& k, DOSLogic& l) : screen(s), keyboard(k), logic(l) {}

void AutoMode::run() {}
void AutoMode::typeslow(std::string_view, bool) {}
