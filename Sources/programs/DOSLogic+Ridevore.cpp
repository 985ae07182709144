/*
 * Runs a session played by the computer when ghostActive() says so or the first parameter is
 * AUTORUN or AUTO.
 */
#include "DOSLogic.hpp"
#include "RidevoreSession.hpp"
#include "Text.hpp"

void DOSLogic::cmdRidevore(const Params& params) {
    bool computer = ghostActive();
    if (!params.empty()) {
        const std::string first = Text::asciiUpper(params.front());
        if (first == "AUTORUN" || first == "AUTO") computer = true;
    }
    RidevoreSession(guestContext()).run(computer);
}
