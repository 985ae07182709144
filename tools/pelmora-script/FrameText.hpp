// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reads the text a QL frame shows, so a golden case can hold what a Psion program or the
// SuperBASIC screen says as words rather than pixels.
#include <string>

#include "DOSScreen.hpp"

// One line per pixel row that text starts on: the row, '|', and the characters placed by
// their column (x / 6). Empty for a frame that is not the QL's 512 by 256.
std::string qlFrameText(const DOSPixelFrame& frame);
