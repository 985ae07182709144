#include "AppDelegate.hpp"

// The idle monitor and the sleep, wake and lock watchers are not built yet: the show starts only
// from the menu.
void AppDelegate::startIdleMonitoring() {}
void AppDelegate::watchScreenSleep() {}
