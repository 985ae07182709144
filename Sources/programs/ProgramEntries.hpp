// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The DOS programs' rows of the entry table. "AUTO" (or "AUTORUN" where a player may take the
// computer's part) runs a program on its own.
#include "GuestEntry.hpp"

GuestEntries programEntries();
