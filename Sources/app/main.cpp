// SPDX-License-Identifier: GPL-2.0-or-later
// Program entry: the command line first (it needs no display), then one instance per session;
// the application lives in the status item until it is quit from there.
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "CRTReducedMotion.hpp"
#include "DebugLog.hpp"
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
    QtSingleInstance::tellUser(
        "Pelmora did not start",
        "The program that holds Pelmora's name on the session bus did not take the request (" +
            why.toStdString() + ").");
    return 1;
}

// The menu entry's name: docks, task switchers and the dash match windows to the entry (and its
// icon) by it. Wayland takes the desktop file name as the app id; X11 takes WM_CLASS, whose
// instance part Qt's X11 platform reads from "-name".
// (Not const: it is handed on as an argument.)
char desktopId[] = "io.pelmora.Pelmora";

// Our command line takes no "-name" of its own (it is refused as unknown before this).
std::vector<char*> withInstanceName(int argc, char** argv) {
    static char option[] = "-name";
    std::vector<char*> out(argv, argv + argc);
    out.insert(out.begin() + (argc > 0 ? 1 : 0), {option, desktopId});
    out.push_back(nullptr);
    return out;
}

// The application icon of the menu entry, at each size the theme has, so no window shows a
// generic one.
QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/pelmora.png").arg(size), QSize(size, size));
    return icon;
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
            std::fprintf(stderr, "pelmora: the display %s cannot be reached\n",
                         qPrintable(qEnvironmentVariable("DISPLAY")));
        else
            std::fputs("pelmora: no display to show on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                       stderr);
        return 1;
    }

    // With more than one monitor Qt would take each screen whole, panels and all; the window
    // manager's work area keeps the welcome panel and the C:\> window off the desktop's panels.
    if (!qEnvironmentVariableIsSet("QT_RELY_ON_NET_WORKAREA_ATOM"))
        qputenv("QT_RELY_ON_NET_WORKAREA_ATOM", "1");
    // Nothing here draws with OpenGL: on Wayland Qt would otherwise load the EGL driver stack
    // (some 50 MB) for buffers it never makes.
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
    // On a Wayland session Qt's wayland platform first, and XWayland where that is not installed
    // (a recommended package). An X display in a session that is not Wayland's stays X11.
    const bool waylandFirst =
        !line.platformGiven && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        (qEnvironmentVariableIsEmpty("DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland");
    if (waylandFirst) qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    std::vector<char*> qtArguments = withInstanceName(argc, argv);
    int qtCount = int(qtArguments.size()) - 1;
    QApplication app(qtCount, qtArguments.data());
    if (waylandFirst) qunsetenv("QT_QPA_PLATFORM"); // the programs we start choose their own
    const bool throughXWayland =
        waylandFirst && !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
    // The Wayland app id and the X11 class: the desktop finds our menu entry, icon and
    // permissions by it.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopId));
    QApplication::setWindowIcon(applicationIcon());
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
    if (throughXWayland)
        debugLog("Qt's wayland platform is not installed (package qt6-wayland): running through XWayland; "
                 "the Wayland idle time and the screen-saver inhibit still serve");

    ResourceBundle::require();
    // The desktop's reduced-motion setting is asked now, without waiting: its answer is in
    // before the welcome panel's monitor switches on.
    CRTReducedMotion::shared();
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
