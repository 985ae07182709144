// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The C64 guest's row of the entry table.
#include "GuestEntry.hpp"

GuestEntry c64Entry();
