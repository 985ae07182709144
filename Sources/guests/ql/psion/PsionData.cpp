// SPDX-License-Identifier: GPL-2.0-or-later
#include "PsionData.hpp"

// Builds one static script at the first call and returns it by reference, so a caller copies it
// before adding steps, as psIdleScript does.
const QLGhostScript& psLeaveIdleProgram() {
    using A = QLGhostAction;
    static const QLGhostScript script = {
        A::press(DOSKey::escape()),
        A::wait(400),
        A::press(DOSKey::escape()),
        A::wait(400),
        A::press(DOSKey::ext(DOSExtendedKey::f3)),
        A::wait(600),
        A::type("Q"),
        A::wait(900),
        A::press(DOSKey::enter()),
        A::wait(1200),
    };
    return script;
}
