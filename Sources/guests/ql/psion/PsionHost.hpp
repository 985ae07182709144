// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a Psion program asks of the QL it runs on: the help panel, the microdrive and the
// cartridge. The QL session provides it; tests provide a fake.
#include <string>
#include <string_view>
#include <vector>

#include "QLCartridgeFiles.hpp"

class PsionHost {
  public:
    virtual ~PsionHost() = default;
    // Shows the help panel and waits for one key, which is dropped.
    virtual void help(const std::vector<std::string>& lines) = 0;
    // The microdrive runs for ms nominal milliseconds.
    virtual void whirr(int ms) = 0;
    virtual QLCartridge& cartridge() = 0;
};

// Stores a document on the cartridge with the drive's noise; false at once, silently, when a
// new file does not fit.
bool psSave(PsionHost& host, std::string_view name, QLCartContent content);
