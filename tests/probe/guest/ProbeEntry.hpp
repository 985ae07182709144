// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A guest that exists only for the tests: its row says who it is, and its run prints the words
// it was given. Nothing outside this folder names it but the tests' one row.
#include "GuestEntry.hpp"

GuestEntry probeEntry();
