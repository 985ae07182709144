// SPDX-License-Identifier: GPL-2.0-or-later
#include "EntryTable.hpp"

#include "C64Entry.hpp"
#include "GemEntry.hpp"
#include "LinuxSession.hpp"
#include "ProgramEntries.hpp"
#include "QLSession.hpp"
#include "W95Guest.hpp"

GuestEntries entryTable() {
    // Each call makes fresh rows, each with an empty memory of its guest's runs. The guests'
    // order is the order the ghost, the configuration file and the settings list them in.
    GuestEntries table = {
        linuxEntry(), windows95Entry(), c64Entry(), atariEntry(), qlEntry(),
    };
    for (GuestEntry& program : programEntries())
        table.push_back(std::move(program));
    return table;
}

GuestRoster guestRoster() {
    return rosterOf(entryTable());
}
