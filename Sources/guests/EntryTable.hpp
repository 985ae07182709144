// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every guest and DOS program the application knows, as the entry table the shell is given
// (MachineServices::entries). A new guest adds its row here.
#include "GuestEntry.hpp"

GuestEntries entryTable();
