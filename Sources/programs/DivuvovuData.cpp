// SPDX-License-Identifier: GPL-2.0-or-later
#include "DivuvovuData.hpp"

// Every name has 18 characters: written at column 13 it ends at column 30, just before the box,
// and it fully covers the name shown before.
const std::array<std::string, 20> lqCPUs = {
    "8088/8086         ", "INTEL 80286       ", "INTEL 80386       ", "INTEL 80486       ",
    "INTEL Pentium I   ", "INTEL Pentium II  ", "INTEL Pentium III ", "INTEL Pentium IV  ",
    "INTEL AMD Duranium", "NEC V20           ", "NEC V30           ", "INTEL 80188/80186 ",
    "Z80A              ", "Z80B              ", "Z80H              ", "68000             ",
    "68020             ", "68030             ", "6502              ", "68030             "};
// Seven characters each. With the unit and seven blanks that the session adds they fill the same
// 18 columns.
const std::array<std::string, 10> lqSpeeds = {"  4.770", " 12.426", " 16.031", " 20.173", " 25.318",
                                              " 33.316", " 40.923", " 50.341", " 66.021", "100.591"};
// Order matters here: the session treats the first two entries as having no coprocessor and shows
// no FPU bar for them.
const std::array<std::string, 5> lqFPUs = {"No coprozessor    ", "Abacus            ", "INTEL 287         ",
                                           "INTEL 387         ", "Build-In          "};
const std::array<std::string, 7> lqGPUs = {"CGA               ", "EGA               ", "VGA               ",
                                           "Ahead A SVGA      ", "S3                ", "Weitek 9000       ",
                                           "Monochrome        "};

// The length must reach at least the end of the last range, since the text is filled without a
// check. It also sets where words beside the logo begin: rows 8 and 10 are 36 long, so theirs
// start at column 37.
const std::array<DivuvovuLogoRow, 12> divuvovuLogo = {{
    {21, {{21, 21}}},
    {23, {{19, 20}, {22, 23}}},
    {25, {{17, 20}, {24, 25}}},
    {27, {{15, 20}, {26, 27}}},
    {29, {{13, 20}, {27, 29}}},
    {31, {{11, 13}, {16, 20}, {25, 27}, {30, 31}}},
    {33, {{9, 13}, {18, 20}, {23, 27}, {32, 33}}},
    {36, {{7, 13}, {20, 27}, {34, 35}}},
    {34, {{8, 13}, {19, 20}, {22, 27}, {33, 34}}},
    {36, {{10, 13}, {17, 18}, {24, 27}, {31, 32}}},
    {30, {{12, 13}, {15, 16}, {26, 27}, {29, 30}}},
    {28, {{14, 14}, {28, 28}}},
}};

const char* const divuvovuCopyright =
    "         (C) Copyright 1993 Divuvovu Research International Corporation";
const char* const divuvovuSwitchesHeading =
    "          Valid command-line switches for this program are as follows:";
// Shown on rows 20 to 23, one each. A sixth entry would land on row 25, where the prompt is.
const std::array<const char*, 4> divuvovuSwitches = {
    "/b  - bypass this initial screen", "/nv - don't perform initial video test",
    "/q  - run in quiet mode (no sound)", "/xx - run for 'xx' seconds, then exit"};
