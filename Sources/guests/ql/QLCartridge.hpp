// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The seam between the SuperBASIC side of the QL and its microdrive cartridge with the two
// Psion programs. The session and the statement dispatcher call only what is declared here;
// the cartridge code defines it (QLCartridge.cpp), together with the full QLCartridge type.
//
// Every function runs on the machine's worker thread inside the session and may throw
// QLSignal: error with a short message ("not found", "bad name", ...), or whatever the
// session's waits and key reads throw (exit, when the machine stops or the user leaves).
#include <memory>
#include <string>
#include <string_view>

#include "QLGhost.hpp"

class QLSession;

// The cartridge in drive mdv1_: its files and free sectors. Opaque outside the cartridge code.
class QLCartridge;
struct QLCartridgeDeleter {
    void operator()(QLCartridge* cartridge) const noexcept;
};
using QLCartridgePtr = std::unique_ptr<QLCartridge, QLCartridgeDeleter>;

// The demonstration cartridge every boot of the QL starts with.
QLCartridgePtr qlDefaultCartridge();

// A device name split: "mdv1_demo_bas" (any case) gives drive 1 and the name "demo_bas" in
// small letters (possibly empty). Malformed names throw "bad name", devices other than MDV
// "not found".
struct QLDevice {
    int drive = 0;
    std::string name;
};
QLDevice qlDevice(std::string_view text);

// The cartridge statements. DIR lists into window #1; LOAD (and MERGE) replaces the program
// and clears the variables, LRUN (`run`) then runs it; SAVE appends the program as a file;
// EXEC and EXEC_W start a Psion program file and return when it ends. A Psion program
// started by LOAD or EXEC draws on the session's canvas, reads keys with readKey and calls
// startSuperBasic when it ends.
void qlCartDir(QLSession& session, int drive);
void qlCartLoad(QLSession& session, int drive, const std::string& name, bool run);
void qlCartSave(QLSession& session, int drive, const std::string& name);
void qlCartExec(QLSession& session, int drive, const std::string& name);

// The microdrive runs for `nominalMs` (QL delay rule) with its sound; a takeover from the
// ghost does not cut it short.
void qlWhirr(QLSession& session, int nominalMs);

// The ghost's Abacus part of the demonstration (starts Abacus, changes a cell, quits).
QLGhostScript qlAbacusGhost();
