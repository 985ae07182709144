// SPDX-License-Identifier: GPL-2.0-or-later
#include "PsionHost.hpp"

// Checks free sectors only for a name not yet on the cartridge, then runs the drive and returns
// store's answer.
bool psSave(PsionHost& host, std::string_view name, QLCartContent content) {
    QLCartridge& cart = host.cartridge();
    if (!cart.findFile(name) && cart.free < kQLFileSectors) return false;
    host.whirr(1500);
    return host.cartridge().store(name, std::move(content));
}
