// ZURAZEDE: the PC dials the headquarters, is asked for a password and is refused.
#include <memory>
#include <string>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"

void DOSLogic::cmdPentagon(bool autoMode) {
    debugLog(std::string("cmdPentagon: start autoMode=") + (autoMode ? "true" : "false"));
    // The shell makes a ghost writer at every start; a bare shell gets a typist of its own.
    std::shared_ptr<AutoMode> typist = this->autoMode;
    if (!typist) typist = std::make_shared<AutoMode>(screen, keyboard, *this);
    auto type = [&](const std::string& text) { typist->typeslow(text, false); };

    screen.writeln();
    type("Initializing modem.....");
    mydelay(500);
    type("ATZ");
    mydelay(200);
    type("OK");
    mydelay(500);
    type("ATDT 0,0015552318374");
    if (playable(SoundEffect::dosModem)) {
        sound.play(DOSSound::Recording::modemDial);
        sound.queue(DOSSound::Recording::modemConnect);
    }
    mydelay(5000);
    screen.writeln();
    type("Wait while initializing logon procedure.......");
    screen.writeln();
    mydelay(3000);
    type("Connect to US headquarters");
    mydelay(1000);
    screen.write("Enter password: ");
    if (autoMode) {
        mydelay(2000);
        type(std::string(static_cast<std::size_t>(5 + random().uniformInt(0, 5)), '*'));
    } else {
        // Every password is refused; what was typed is not kept.
        readLineInput("", true);
    }
    mydelay(1000);
    screen.writeln("Access denied");
    mydelay(1000);
    screen.writeln("NO CARRIER");
    screen.writeln();
    if (delayInterrupted) sound.stopRecordings();
}
