// SPDX-License-Identifier: GPL-2.0-or-later
// The command line, read before any display exists.
#include <gtest/gtest.h>

#include "QtCommandLine.hpp"

namespace {

// Puts a program name in front, as in `argv`, so the cases list only the arguments after it.
CommandLine parse(const QStringList& args) {
    return CommandLine::parse(QStringList{QStringLiteral("pelmora")} + args);
}

TEST(CommandLine, Requests) {
    struct Case {
        QStringList args;
        LaunchRequest request;
        bool help, version;
    };
    using R = LaunchRequest;
    // The session case also shows that `10abc` is taken as the value of `-session`: a loose word
    // is an error, as `extra` is in the next test. The `--start` after it still counts.
    const Case cases[] = {
        {{}, R::none, false, false},
        {{"--start"}, R::start, false, false},
        {{"--settings"}, R::settings, false, false},
        {{"--quit"}, R::quit, false, false},
        {{"--help"}, R::none, true, false},
        {{"-h"}, R::none, true, false},
        {{"--version"}, R::none, false, true},
        {{"-v"}, R::none, false, true},
        // What a session manager adds when it restarts us belongs to Qt, not to us.
        {{"-session", "10abc", "--start"}, R::start, false, false},
        {{"-platform", "offscreen"}, R::none, false, false},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_TRUE(line.error.isEmpty()) << name << ": " << line.error.toStdString();
        EXPECT_EQ(line.request, c.request) << name;
        EXPECT_EQ(line.help, c.help) << name;
        EXPECT_EQ(line.version, c.version) << name;
    }
    // Qt's platform option is not merely skipped; its presence is reported, and other options
    // leave the flag unset.
    EXPECT_TRUE(parse({"-platform", "offscreen"}).platformGiven);
    EXPECT_FALSE(parse({"--start"}).platformGiven);
}

TEST(CommandLine, WhatCannotBeUsedIsAnError) {
    // In order: an unknown option, a loose word, two requests at once in two pairings, and an
    // option without its value.
    const QStringList bad[] = {
        {"--bogus"}, {"extra"}, {"--start", "--quit"}, {"--settings", "--start"}, {"-session"}};
    for (const QStringList& args : bad) {
        const CommandLine line = parse(args);
        EXPECT_FALSE(line.error.isEmpty()) << args.join(' ').toStdString();
        // An error leaves no request behind, even when a valid one was read first: `--start
        // --quit` gives none, not start.
        EXPECT_EQ(line.request, LaunchRequest::none) << args.join(' ').toStdString();
    }
}

TEST(CommandLine, HelpNamesTheProgramAndEveryOptionButQtsOwn) {
    const QString help = CommandLine::helpText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: pelmora"))) << help.toStdString();
    for (const char* option : {"--help", "--version", "--start", "--settings", "--quit"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    // The parser accepts `-session`, yet the word must not appear anywhere in the help.
    EXPECT_FALSE(help.contains(QStringLiteral("session")));
    EXPECT_TRUE(CommandLine::versionText().startsWith(QStringLiteral("Pelmora ")));
}

} // namespace
