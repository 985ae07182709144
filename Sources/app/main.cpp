// Program entry: no arguments of its own; the application lives in the status item until it is
// quit from there.
#include <QApplication>

#include "QtHost.hpp"
#include "ResourceBundle.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pelmora"));
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    QApplication::setQuitOnLastWindowClosed(false);
    ResourceBundle::require();

    QtHost host;
    host.launch();
    return QApplication::exec();
}
