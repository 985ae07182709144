// SPDX-License-Identifier: GPL-2.0-or-later
#include "EntryTable.hpp"

#include "C64Entry.hpp"
#include "GemEntry.hpp"
#include "LinuxSession.hpp"
#include "ProgramEntries.hpp"
#include "QLSession.hpp"
#include "W95Guest.hpp"

GuestEntries entryTable() {
    // Each call makes fresh rows, each with an empty memory of its guest's runs.
    GuestEntries table = {windows95Entry(), atariEntry(), linuxEntry(), qlEntry(), c64Entry()};
    for (GuestEntry& program : programEntries())
        table.push_back(std::move(program));
    return table;
}
