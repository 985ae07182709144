/*
 * Builds the demo on guestContext() and runs it to its end.
 */
#include "DOSLogic.hpp"
#include "TurboPascalDemo.hpp"

void DOSLogic::runTurboPascalDemo() {
    TurboPascalDemo(guestContext()).run();
}
