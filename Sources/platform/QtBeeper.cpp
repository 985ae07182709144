// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtBeeper.hpp"

#include <QApplication>

// Rings the desktop's bell through Qt's static call; holds no state.
void QtBeeper::beep() {
    QApplication::beep();
}
