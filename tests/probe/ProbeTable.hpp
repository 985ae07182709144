// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application's entry table with the probe guest's row: the one place that names it.
#include "EntryTable.hpp"
#include "ProbeEntry.hpp"

inline GuestEntries probeTable() {
    GuestEntries table = entryTable();
    table.push_back(probeEntry());
    return table;
}
