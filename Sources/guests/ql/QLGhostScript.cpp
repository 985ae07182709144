// SPDX-License-Identifier: GPL-2.0-or-later
// The QL ghost's demonstration, as data.
#include "QLGhost.hpp"

namespace {

using A = QLGhostAction;

QLGhostAction enter() {
    return A::press(DOSKey::enter());
}
QLGhostAction f3() {
    return A::press(DOSKey::ext(DOSExtendedKey::f3));
}

} // namespace

// The steps are consumed only while the QL asks for a key, so each wait runs inside that read and
// lets the result of the keys before it be seen. The script is built once; qlGhostDemo copies its
// steps.
const QLGhostScript& qlEaselGhost() {
    static const QLGhostScript script = {
        // Easel from the cartridge.
        A::type("EXEC_W mdv1_easel"),
        enter(),
        A::wait(1200),
        // Load: Enter takes the offered chart_grf.
        f3(),
        A::wait(700),
        A::type("L"),
        A::wait(900),
        enter(),
        A::wait(3500),
        // A number into the chart.
        A::type("45"),
        enter(),
        A::wait(1800),
        // Change, Format 7.
        f3(),
        A::wait(600),
        A::type("C"),
        A::wait(700),
        A::type("F"),
        A::wait(700),
        A::type("7"),
        enter(),
        A::wait(3500),
        // Quit, confirmed: back to SuperBASIC.
        f3(),
        A::wait(600),
        A::type("Q"),
        A::wait(900),
        enter(),
        A::wait(1200),
    };
    return script;
}

QLGhostScript qlGhostDemo(bool showEasel, const QLGhostScript& abacus) {
    QLGhostScript s = {
        A::wait(800),
        A::type("DIR mdv1_"),
        enter(),
        A::wait(2500),
        A::type("LRUN mdv1_demo_bas"),
        enter(),
        A::wait(3500),
        A::type("NEW"),
        enter(),
        A::wait(700),
        A::type("10 FOR i = 1 TO 5"),
        enter(),
        A::type("20 PRINT \"Hello from Pelmora! \"; i"),
        enter(),
        A::type("30 END FOR i"),
        enter(),
        A::wait(600),
        A::type("RUN"),
        enter(),
        A::wait(2500),
    };
    // `abacus` is read only when `showEasel` is false, so a caller that wants Easel may pass an
    // empty script.
    const QLGhostScript& office = showEasel ? qlEaselGhost() : abacus;
    s.insert(s.end(), office.begin(), office.end());
    // Both office parts must end back at the SuperBASIC prompt, or CALL 0 would be typed into the
    // office program.
    s.push_back(A::wait(1500));
    s.push_back(A::type("CALL 0"));
    s.push_back(enter());
    return s;
}
