// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every guest and DOS program the application knows, as the entry table the shell is given
// (MachineServices::entries). It is the one list of guests: a new guest adds its row here, and
// the shell's verbs, BOOT, HELP, the ghost writer, the configuration file and the settings
// window find it through its row's GuestDescriptor.
#include "GuestEntry.hpp"

GuestEntries entryTable();
// The guests of the table, in its order.
GuestRoster guestRoster();
