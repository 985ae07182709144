// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The command line: read before any display is opened, so --help and --version work without one.
// A request (start, settings, quit) goes to the running instance, or to this one when it is the
// first.
#include <QString>
#include <QStringList>

#include "AppDelegate.hpp"

struct CommandLine {
    LaunchRequest request = LaunchRequest::none;
    bool help = false;
    bool version = false;
    bool platformGiven = false; // -platform: Qt needs no display variable then
    QString error;              // set when the arguments cannot be used; the program says so and ends

    // `arguments` begins with the program's name, as argv does.
    static CommandLine parse(const QStringList& arguments);
    static QString helpText();
    static QString versionText();
};
