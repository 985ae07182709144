// SPDX-License-Identifier: GPL-2.0-or-later
// Program entry: the command line first (it needs no display), then one instance per session;
// the application lives in the status item until it is quit from there.
#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "QtCommandLine.hpp"
#include "QtHost.hpp"
#include "QtSingleInstance.hpp"
#include "ResourceBundle.hpp"

// Last: its macros would stand in the way of the headers above.
#include <X11/Xlib.h>

namespace {

bool displayGiven(const CommandLine& line) {
    return line.platformGiven || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Whether Qt would open an X display (DISPLAY and nothing else names one) that does not answer.
bool xDisplayUnreachable(const CommandLine& line) {
    if (line.platformGiven || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return true;
    XCloseDisplay(display);
    return false;
}

// Another instance owns the session: it gets our arguments, and we are done. A refusal is said
// where the user looks too, since a launch from a menu or at login has no terminal.
int handOver(QtSingleInstance& instance, const QStringList& arguments) {
    QString why;
    switch (instance.forward(arguments.mid(1), &why)) {
    case QtSingleInstance::Forwarded::taken:
        return 0;
    case QtSingleInstance::Forwarded::unconfirmed:
        std::fprintf(stderr, "pelmora: the running Pelmora is busy; it takes the request when it is free\n");
        return 0;
    case QtSingleInstance::Forwarded::refused:
        break;
    }
    std::fprintf(stderr, "pelmora: the running Pelmora did not answer: %s\n", qPrintable(why));
    QtSingleInstance::tellUser("Pelmora did not start",
                               "The program that holds Pelmora's name on the session bus did not take the request (" +
                                   why.toStdString() + ").");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "pelmora: %s\nTry 'pelmora --help'.\n", qPrintable(line.error));
        return 2;
    }
    if (line.help) {
        std::fputs(qPrintable(CommandLine::helpText()), stdout);
        return 0;
    }
    if (line.version) {
        std::fputs(qPrintable(CommandLine::versionText()), stdout);
        return 0;
    }

    if (!displayGiven(line) || xDisplayUnreachable(line)) {
        // Nothing to show on (or a display that cannot be reached, where Qt's own set-up would
        // abort), but a running instance may still take the request.
        QCoreApplication core(argc, argv);
        QtSingleInstance instance([](const QStringList&) {});
        if (instance.otherRunning()) return handOver(instance, arguments);
        if (line.request == LaunchRequest::quit) return 0;
        if (displayGiven(line))
            std::fprintf(stderr, "pelmora: the display %s cannot be reached\n", qPrintable(qEnvironmentVariable("DISPLAY")));
        else
            std::fputs("pelmora: no display to show on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
        return 1;
    }

    // With more than one monitor Qt would take each screen whole, panels and all; the window
    // manager's work area keeps the welcome panel and the C:\> window off the desktop's panels.
    if (!qEnvironmentVariableIsSet("QT_RELY_ON_NET_WORKAREA_ATOM"))
        qputenv("QT_RELY_ON_NET_WORKAREA_ATOM", "1");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pelmora"));
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    QApplication::setQuitOnLastWindowClosed(false);

    QtHost* running = nullptr;
    QtSingleInstance instance([&running](const QStringList& handed) {
        const CommandLine again = CommandLine::parse(QStringList{QStringLiteral("pelmora")} + handed);
        if (running && again.error.isEmpty()) running->delegate().handleLaunchRequest(again.request, true);
    });
    if (instance.claim() == QtSingleInstance::Role::second) return handOver(instance, arguments);
    if (line.request == LaunchRequest::quit) return 0; // nothing runs that could end

    ResourceBundle::require();
    QtHost host;
    host.launch();
    running = &host;
    if (line.request != LaunchRequest::none)
        QTimer::singleShot(0, &host,
                           [&host, &line] { host.delegate().handleLaunchRequest(line.request, false); });
    const int status = QApplication::exec();
    running = nullptr;
    return status;
}
