#include "AppDelegate.hpp"

// The welcome panel is not built yet.
void AppDelegate::showWelcomePanel() {}
void AppDelegate::dismissWelcomePanel() {}
