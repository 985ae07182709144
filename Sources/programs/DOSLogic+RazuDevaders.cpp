/*
 * Runs the program on guestContext(), in bot mode when AUTORUN or AUTO stands anywhere among the
 * parameters, in either case.
 */
#include "DOSLogic.hpp"
#include "RazuDevadersProgram.hpp"
#include "ShellLine.hpp"

void DOSLogic::cmdRazuDevaders(const Params& params) {
    bool autoBot = false;
    for (const std::string& p : params) {
        const std::string word = ShellLine::upper(p);
        if (word == "AUTORUN" || word == "AUTO") autoBot = true;
    }
    RazuDevadersProgram(guestContext()).runRazuDevaders(autoBot);
}
