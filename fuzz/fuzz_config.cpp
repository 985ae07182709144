// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration file reader on any text: it never fails, every value it takes lies in its
// range, and what it would write reads back as the same settings.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AutoGuests.hpp"
#include "Config.hpp"
#include "EntryTable.hpp"
#include "MachineSettings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const GuestRoster guests = guestRoster();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // As the machine holds them: every guest at its default level until the file says more.
    MachineSettings settings;
    settings.autoGuestLevels = AutoGuests::defaultLevels(guests);
    PelmoraConfig::apply(text, settings, guests);
    if (settings.warpFactor < 1 || settings.warpFactor > 9) std::abort();
    if (settings.soundVolume < 0 || settings.soundVolume > 100) std::abort();
    if (settings.autoTypeStart < 0 || settings.autoDelay < 0 || settings.saverStart < 0) std::abort();
    MachineSettings again;
    PelmoraConfig::apply(PelmoraConfig::render(settings, guests), again, guests);
    if (!(again == settings)) std::abort();
    return 0;
}
