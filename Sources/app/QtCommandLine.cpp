// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtCommandLine.hpp"

#include <QCommandLineParser>

#ifndef PELMORA_VERSION
// Stands in when the build passes no version. It has to be a string literal, because versionText
// joins it to its neighbours by literal concatenation.
#define PELMORA_VERSION "0"
#endif

namespace {

// Options Qt reads for itself (a session manager restarts us with -session); accepted unseen.
const char* const kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme",   "plugin",      "display",     "session",
    "style",    "stylesheet",         "qwindowgeometry", "qwindowicon", "qwindowtitle"};

// Holds the option objects as members so that parse can query the same ones the constructor
// registered. Both parse and helpText build their own, so no result carries over between calls.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and ends.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and ends.")};
    QCommandLineOption start{QStringLiteral("start"), QStringLiteral("Starts the show now.")};
    QCommandLineOption settings{QStringLiteral("settings"), QStringLiteral("Opens the settings window.")};
    QCommandLineOption quit{QStringLiteral("quit"),
                            QStringLiteral("Ends the running Pelmora (and its show, locking the screen "
                                           "when that is set).")};

    Parser() {
        parser.setApplicationDescription(
            QStringLiteral("Turns an idle desktop into a simulated early-1990s PC.\n"
                           "Without options Pelmora starts in the tray; when it already runs, the\n"
                           "options go to the running Pelmora."));
        // Reads -platform as --platform; by default Qt would split a single-dash word into the
        // one-letter options p, l, a and so on.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        for (const QCommandLineOption* o : {&help, &version, &start, &settings, &quit})
            parser.addOption(*o);
        // Takes no value, unlike the names in the table, so it is registered apart from them.
        QCommandLineOption reverse(QStringLiteral("reverse"));
        reverse.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(reverse);
        for (const char* name : kQtValueOptions) {
            // The value name makes the option consume the next argument: in "-platform xcb", xcb
            // would otherwise count as positional and be refused.
            QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
            o.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(o);
        }
    }
};

} // namespace

// Uses the parser's parse, not process, which would print and exit by itself. An early return
// leaves the other fields at their defaults.
CommandLine CommandLine::parse(const QStringList& arguments) {
    Parser p;
    CommandLine out;
    if (!p.parser.parse(arguments)) {
        out.error = p.parser.errorText();
        return out;
    }
    if (!p.parser.positionalArguments().isEmpty()) {
        out.error = QStringLiteral("Unexpected argument '%1'.").arg(p.parser.positionalArguments().first());
        return out;
    }
    out.help = p.parser.isSet(p.help);
    out.version = p.parser.isSet(p.version);
    // Looked up by name, since the option object was local to the constructor.
    out.platformGiven = p.parser.isSet(QStringLiteral("platform"));
    // Counts different requests, so --start twice is still one. With --start --quit the count is 2
    // and the request, by then quit, goes back to none.
    int requests = 0;
    if (p.parser.isSet(p.start)) out.request = LaunchRequest::start, ++requests;
    if (p.parser.isSet(p.settings)) out.request = LaunchRequest::settings, ++requests;
    if (p.parser.isSet(p.quit)) out.request = LaunchRequest::quit, ++requests;
    if (requests > 1) {
        out.request = LaunchRequest::none;
        out.error = QStringLiteral("Give only one of --start, --settings and --quit.");
    }
    return out;
}

QString CommandLine::helpText() {
    Parser p;
    // The parser names the program after the application object, when there is one at all.
    const QString text = p.parser.helpText();
    // Replaces only the first line; the kept text begins with its newline.
    return QStringLiteral("Usage: pelmora [options]") + text.mid(text.indexOf(QLatin1Char('\n')));
}

QString CommandLine::versionText() {
    return QStringLiteral("Pelmora " PELMORA_VERSION "\n");
}
