// SPDX-License-Identifier: GPL-2.0-or-later
#include "QLCartridgeFiles.hpp"

#include "psion/AbacusData.hpp"
#include "psion/EaselDocument.hpp"

namespace {

// The names in these texts must match entries of defaultCart, since the user is invited to type
// them.
const std::vector<std::string> kBootLines = {
    "100 PRINT \"Pelmora demo cartridge\"",
    "110 PRINT \"LRUN mdv1_demo_bas for colours\"",
    "120 PRINT \"EXEC_W mdv1_abacus or mdv1_easel\"",
};

// INK takes 2 to 7, which the four-colour rule turns into red for 2 and 3, green for 4 and 5 and
// white for 6 and 7, so no circle is black on the black paper. The second loop draws 22 lines, for
// a = 0, 4 and so on to 84.
const std::vector<std::string> kDemoLines = {
    "100 REMark Pelmora colour demo",
    "110 PAPER 0 : INK 7 : CLS",
    "120 FOR n = 1 TO 30",
    "130 INK RND(2 TO 7) : FILL 1",
    "140 x = RND(10 TO 75) : y = RND(10 TO 90)",
    "150 CIRCLE x, y, RND(3 TO 9)",
    "160 FILL 0",
    "170 END FOR n",
    "180 INK 4",
    "190 FOR a = 0 TO 84 STEP 4",
    "200 LINE 0,a TO a,100",
    "210 END FOR a",
    "220 INK 7 : AT 18,1 : PRINT \"QL rules!\"",
};

const std::vector<std::string> kHelloLines = {
    "100 REMark hello",
    "110 FOR i = 1 TO 10",
    "120 PRINT \"Hello from Pelmora! \"; i",
    "130 END FOR i",
};

} // namespace

// Names must be in small letters, because findFile lowers only the name it looks for. Each call
// builds a new list, so changes to one cartridge do not reach the next.
std::vector<QLFile> defaultCart() {
    return {
        {"boot", QLCartContent::basic(kBootLines)},
        {"abacus", QLCartContent::program(QLPsionApp::abacus)},
        {"easel", QLCartContent::program(QLPsionApp::easel)},
        {"demo_bas", QLCartContent::basic(kDemoLines)},
        {"hello_bas", QLCartContent::basic(kHelloLines)},
        {"accounts_aba", QLCartContent::abacus(qlAccountsSheet())},
        {"chart_grf", QLCartContent::easel(qlProductionChart())},
        {"letter_doc", QLCartContent::other()},
        {"address_dbf", QLCartContent::other()},
    };
}
