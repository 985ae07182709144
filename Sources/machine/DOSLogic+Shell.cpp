#include "DOSLogic.hpp"

// The shell's main loop until the shell proper lands: the banner, then keys until stopped.
void DOSLogic::mainLoop() {
    screen.clrscr();
    screen.writeln();
    screen.writeln("Microsoft(R) MS-DOS(R) Version 4.0");
    screen.writeln("             (C)Copyright Microsoft Corp 1981-1994.");
    screen.writeln();
    while (!shouldStop) {
        screen.write(currentDir + ">");
        keyboard.readkey();
    }
}
