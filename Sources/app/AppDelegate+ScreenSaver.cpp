#include "AppDelegate.hpp"

// The screen-saver block, display sleep and video detection are not built yet.
void AppDelegate::updateScreenSaverBlock() {}
