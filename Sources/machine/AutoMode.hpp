#pragma once
// The ghost writer: drives the machine while nobody types.
#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class DOSScreen;
class DOSKeyboard;
class DOSLogic;

enum class AutoGuest { linux_, win95, c64, atari, ql };

namespace AutoGuests {
inline constexpr std::array<AutoGuest, 5> allCases = {AutoGuest::linux_, AutoGuest::win95, AutoGuest::c64,
                                                      AutoGuest::atari, AutoGuest::ql};
inline constexpr std::array<const char*, 4> levelNames = {"Off", "Rare", "Normal", "Often"};
inline constexpr std::array<int, 4> weights = {0, 1, 2, 4};
inline constexpr std::array<int, 5> mixCommands = {20, 10, 5, 3, 2};
std::string_view rawValue(AutoGuest g);
std::optional<AutoGuest> fromRawValue(std::string_view raw);
std::map<AutoGuest, int> defaultLevels();
} // namespace AutoGuests

class AutoMode {
public:
    AutoMode(DOSScreen& screen, DOSKeyboard& keyboard, DOSLogic& logic);

    std::atomic<bool> active{false};
    bool clearScreenAtEnd = false;
    std::optional<AutoGuest> lastGuest;

    void run();
    void typeslow(std::string_view text, bool errors);

    DOSScreen& screen;
    DOSKeyboard& keyboard;
    DOSLogic& logic;
};
