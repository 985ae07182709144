#include "QtBeeper.hpp"

#include <QApplication>

void QtBeeper::beep() {
    QApplication::beep();
}
