// SPDX-License-Identifier: GPL-2.0-or-later
#include "ZurazedeSession.hpp"

#include <string>

#include "DebugLog.hpp"
#include "GuestContext.hpp"

// Plays a scripted modem call as slowly typed lines with pauses between them, then asks for a
// password and refuses it. Both modes share every step except the password, which is either typed
// as asterisks or read from the keyboard.
void ZurazedeSession::run(bool autoMode) {
    debugLog(std::string("cmdPentagon: start autoMode=") + (autoMode ? "true" : "false"));
    DOSScreen& screen = ctx_.screen();
    DOSSound& sound = ctx_.sound();
    auto type = [this](const std::string& text) { ctx_.typeSlow(text, false); };

    screen.writeln();
    type("Initializing modem.....");
    ctx_.mydelay(500);
    type("ATZ");
    ctx_.mydelay(200);
    type("OK");
    ctx_.mydelay(500);
    type("ATDT 0,0015552318374");
    if (ctx_.playable(SoundEffect::dosModem)) {
        sound.play(DOSSound::Recording::modemDial);
        // Queued behind the dialling sound, so the connection is heard after it while the text
        // goes on.
        sound.queue(DOSSound::Recording::modemConnect);
    }
    ctx_.mydelay(5000);
    screen.writeln();
    type("Wait while initializing logon procedure.......");
    screen.writeln();
    ctx_.mydelay(3000);
    type("Connect to US headquarters");
    ctx_.mydelay(1000);
    screen.write("Enter password: ");
    if (autoMode) {
        ctx_.mydelay(2000);
        type(std::string(static_cast<std::size_t>(5 + ctx_.random().uniformInt(0, 5)), '*'));
    } else {
        // Every password is refused; what was typed is not kept.
        ctx_.readLineInput("", true);
    }
    ctx_.mydelay(1000);
    screen.writeln("Access denied");
    ctx_.mydelay(1000);
    screen.writeln("NO CARRIER");
    screen.writeln();
    // An interrupted delay does not end the run early; the interruption is looked at here, so that
    // the recordings do not play on after it.
    if (ctx_.delayInterrupted()) sound.stopRecordings();
}
