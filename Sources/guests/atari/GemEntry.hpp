// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The GEM guest's row of the entry table: "DEMO", "AUTO" or "AUTORUN" runs the demonstration.
#include "GuestEntry.hpp"

GuestEntry atariEntry();
