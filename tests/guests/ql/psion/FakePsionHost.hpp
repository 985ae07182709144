// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A Psion program's world without the QL: a cartridge, and notes of the help panels shown
// and the microdrive runs asked for.
#include <string>
#include <vector>

#include "DOSKeyboard.hpp"
#include "ql/psion/PsionHost.hpp"

class FakePsionHost : public PsionHost {
  public:
    QLCartridge cart;
    std::vector<std::vector<std::string>> helpShown;
    std::vector<int> whirrs;

    void help(const std::vector<std::string>& lines) override { helpShown.push_back(lines); }
    void whirr(int ms) override { whirrs.push_back(ms); }
    QLCartridge& cartridge() override { return cart; }
};

inline DOSKey key(char c) {
    return DOSKey::ch(static_cast<std::uint8_t>(c));
}
inline DOSKey key(DOSExtendedKey k) {
    return DOSKey::ext(k);
}

// Types a text key by key through a program's key handler.
template <class Handler> void typeInto(Handler&& handle, std::string_view text) {
    for (char c : text)
        handle(key(c));
}
