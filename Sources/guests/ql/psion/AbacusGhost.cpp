/*
 * Builds the fixed list of typed text, key presses and waits that plays the Abacus demonstration
 * from start to quit. The steps run in list order and nothing in them checks the screen, so each
 * wait has to cover the work begun by the key before it.
 */
#include "AbacusGhost.hpp"

QLGhostScript abacusGhost() {
    using A = QLGhostAction;
    const DOSKey right = DOSKey::ext(DOSExtendedKey::right), down = DOSKey::ext(DOSExtendedKey::down);
    QLGhostScript script = {
        A::type("EXEC_W mdv1_abacus"),
        A::press(DOSKey::enter()),
        A::wait(1200),
        A::press(DOSKey::ext(DOSExtendedKey::f3)),
        A::wait(700),
        A::type("L"),
        A::wait(900),
        A::press(DOSKey::enter()), // loads the suggested accounts_aba
        A::wait(3000),
    };
    // Loading puts the cursor at column 0, row 1, so six steps right reach column 6 (G) and two
    // steps down reach row 3.
    for (int i = 0; i < 6; ++i)
        script.insert(script.end(), {A::press(right), A::wait(150)});
    for (int i = 0; i < 2; ++i)
        script.insert(script.end(), {A::press(down), A::wait(150)}); // on G3 now
    script.insert(script.end(), {
                                    A::wait(600),
                                    A::type("6400"),
                                    A::press(DOSKey::enter()), // G5 shows 2500
                                    A::wait(2800),
                                    A::press(DOSKey::ext(DOSExtendedKey::f3)),
                                    A::wait(600),
                                    A::type("Q"),
                                    A::wait(900),
                                    A::press(DOSKey::enter()),
                                    A::wait(1200),
                                });
    return script;
}
