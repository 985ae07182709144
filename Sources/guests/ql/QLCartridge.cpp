// Stand-in for the cartridge code until the microdrive and the Psion programs are built: an
// empty cartridge whose commands all report "not found", and a silent drive.
#include "QLCartridge.hpp"

#include <cctype>

#include "QLSession.hpp"
#include "QLSignal.hpp"

class QLCartridge {};

void QLCartridgeDeleter::operator()(QLCartridge* cartridge) const noexcept {
    delete cartridge;
}

QLCartridgePtr qlDefaultCartridge() {
    return QLCartridgePtr(new QLCartridge);
}

QLDevice qlDevice(std::string_view text) {
    std::string u;
    for (char c : text)
        u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (u.size() <= 4 || !letter(u[0]) || !letter(u[1]) || !letter(u[2]) || !(u[3] >= '0' && u[3] <= '9') ||
        u[4] != '_')
        qlFail("bad name");
    if (u.compare(0, 3, "MDV") != 0) qlFail("not found");
    QLDevice device;
    device.drive = u[3] - '0';
    for (char c : u.substr(5))
        device.name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return device;
}

void qlCartDir(QLSession&, int) {
    qlFail("not found");
}
void qlCartLoad(QLSession&, int, const std::string&, bool) {
    qlFail("not found");
}
void qlCartSave(QLSession&, int, const std::string&) {
    qlFail("not found");
}
void qlCartExec(QLSession&, int, const std::string&) {
    qlFail("not found");
}

void qlWhirr(QLSession& session, int nominalMs) {
    session.waitNominal(nominalMs, true);
}

QLGhostScript qlAbacusGhost() {
    return {};
}
