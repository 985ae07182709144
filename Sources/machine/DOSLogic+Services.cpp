// SPDX-License-Identifier: GPL-2.0-or-later
// The services the shell, the guests and the programs share: the banner, the exit and its
// password, the line input and its idle give-up, the speaker tone.
#include <algorithm>
#include <charconv>
#include <cmath>

#include <openssl/crypto.h>

#include "Cp437.hpp"
#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "PasswordHash.hpp"

namespace {

constexpr const char* kVersionLine = "Microsoft(R) MS-DOS(R) Version 4.0";
constexpr const char* kCopyrightLine = "             (C)Copyright Microsoft Corp 1981-1994.";

// Shortest decimal that reads back as the same double, with ".0" on whole numbers: 600.0,
// 261.63; exponent form only for very large or small values.
std::string shortestDecimal(double v) {
    char buf[400];
    const double magnitude = std::fabs(v);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v,
                                         plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("?");
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Takes back the cell the last typed character took, also when that is the end of the row
// above because the input wrapped there.
void eraseTypedCell(DOSScreen& screen) {
    auto s = screen.lock();
    int x = std::min(s->_cursorX, s->columns + 1), y = s->_cursorY;
    if (x > 1) {
        --x;
    } else if (y > 1) {
        --y;
        x = s->columns;
    } else {
        return;
    }
    s->cells[y - 1][x - 1] = DOSCell{32, s->_foreground, s->_background};
    s->_cursorX = x;
    s->_cursorY = y;
}

} // namespace

void DOSLogic::printDOSBanner() {
    screen_.writeln();
    screen_.writeln(kVersionLine);
    screen_.writeln(kCopyrightLine);
    screen_.writeln();
}

bool DOSLogic::exitPasswordAccepted() {
    if (runSettings_.exitPassword.empty()) return true;
    screen_.write("Password: ");
    std::string typed;
    typed.reserve(64); // fewer reallocations leave fewer stray copies behind
    auto wipe = [&typed] {
        if (!typed.empty()) OPENSSL_cleanse(typed.data(), typed.size());
        typed.clear();
    };
    while (!shouldStop_) {
        const std::optional<DOSKey> key = readkeyOrIdle();
        if (!key) break;
        switch (key->kind) {
        case DOSKey::Kind::character:
            // Keys arrive in code page 437; the password is kept as Latin-1 text, so each key
            // is held as the Latin-1 byte of the character it shows.
            typed += static_cast<char>(Cp437::toLatin1(key->value));
            screen_.write("*");
            break;
        case DOSKey::Kind::backspace:
            if (!typed.empty()) {
                OPENSSL_cleanse(&typed.back(), 1);
                typed.pop_back();
                eraseTypedCell(screen_);
            }
            break;
        case DOSKey::Kind::escape:
            wipe();
            screen_.writeln();
            return false;
        case DOSKey::Kind::enter: {
            screen_.writeln();
            const bool ok = PasswordHash::verify(typed, runSettings_.exitPassword);
            wipe();
            if (ok) return true;
            screen_.writeln("Wrong password.");
            screen_.writeln();
            return false;
        }
        default:
            break;
        }
    }
    wipe();
    screen_.writeln();
    return false;
}

void DOSLogic::doExit() {
    std::weak_ptr<bool> alive = exitToken_;
    mainQueue().post([this, alive] {
        if (alive.lock() && onExit_) onExit_();
    });
}

std::optional<double> DOSLogic::idleGiveUp() const {
    if (!runSettings_.autorunEnabled) return std::nullopt;
    return std::max(5.0, static_cast<double>(runSettings_.autoTypeStart));
}

std::optional<DOSKey> DOSLogic::readkeyOrIdle() {
    if (const auto limit = idleGiveUp()) return keyboard_.readkey(*limit);
    return keyboard_.readkey();
}

std::string DOSLogic::readLineInput(const std::string& onIdle, bool masked) {
    std::string typed;
    while (!shouldStop_) {
        const std::optional<DOSKey> key = readkeyOrIdle();
        if (!key) break;
        switch (key->kind) {
        case DOSKey::Kind::character:
            typed += static_cast<char>(key->value);
            screen_.write(masked ? std::string("*") : std::string(1, static_cast<char>(key->value)));
            break;
        case DOSKey::Kind::backspace:
            if (!typed.empty()) {
                typed.pop_back();
                eraseTypedCell(screen_);
            }
            break;
        case DOSKey::Kind::enter:
            screen_.writeln();
            return typed;
        default:
            break;
        }
    }
    screen_.writeln();
    return onIdle;
}

void DOSLogic::dosTone(double frequency, int durationMs) {
    debugLog("dosTone(" + shortestDecimal(frequency) + ", " + std::to_string(durationMs) +
             ") soundEnabled=" + (runSettings_.soundEnabled ? "true" : "false"));
    if (!runSettings_.soundEnabled) return;
    sound_.tone(frequency, durationMs);
    debugLog("dosTone: tone played");
}
