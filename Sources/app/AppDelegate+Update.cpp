#include "AppDelegate.hpp"

// The software-update controller is not built yet.
void AppDelegate::startUpdater() {}
void AppDelegate::installPendingUpdateIfPossible() {}
void AppDelegate::showWaitingUpdateIfPossible() {}
