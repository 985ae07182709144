// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxApt.hpp"

#include <cstdio>

#include "LinuxCommands.hpp"
#include "LinuxShell.hpp"
#include "LinuxText.hpp"
#include "Text.hpp"

using namespace LinuxColour;

namespace {

// Acts out the apt command on the Linux console: debianApt splits the arguments and calls one
// method of a short-lived AptRun, which prints a transcript with pauses. Nothing is downloaded or
// recorded, so a later command does not see an earlier install. Texts come from LinuxAptData, with
// placeholders filled in by fill, while sizes, versions and delays are drawn at random. Where
// breakablePause returns false the method returns at once, leaving the transcript unfinished.
class AptRun {
  public:
    explicit AptRun(LinuxShell& shell) : shell_(shell), ctx_(shell.context()), out_(shell.console()) {}

    void update() {
        for (const std::string& line : LinuxAptData::updateLines()) {
            // The name is empty because the update lines use only the mirror placeholders.
            out_.writeln(fill(line, ""));
            if (!shell_.breakablePause(draw(80, 250))) return;
        }
    }

    void list(std::string_view args) {
        out_.writeln("Listing... Done");
        // The options are looked for anywhere in the arguments; if both are given, --upgradable
        // wins because it is tested first.
        if (args.find("--upgradable") != std::string_view::npos) {
            for (const auto& r : LinuxAptData::upgradable()) {
                // Written in pieces so that only the new version is coloured. A row reads like
                // "libc6/bookworm 2.36-9+deb12u4 amd64 [upgradable from: 2.36-9+deb12u3]".
                out_.write(std::string(r.nameAndSuite) + " ");
                out_.write(r.newVersion, lightCyan);
                out_.writeln(std::string(" ") + r.arch + " [upgradable from: " + r.installedVersion + "]");
            }
        } else if (args.find("--installed") != std::string_view::npos) {
            for (const std::string& line : LinuxAptData::installedLines()) {
                out_.writeln(line);
                if (!shell_.breakablePause(15)) return;
            }
        } else {
            // The dash is not ASCII, so the text goes through screenText first.
            out_.writeln(screenText("(showing 50000+ packages \u2014 use --installed or --upgradable)"));
        }
    }

    void install(std::string name) {
        if (name.empty()) {
            const auto& names = LinuxAptData::defaultInstallNames();
            // Picks one of the ready names; the list must not be empty, or the upper bound would
            // be -1.
            name = names[static_cast<std::size_t>(draw(0, static_cast<int>(names.size()) - 1))];
        }
        const std::vector<std::string> candidates = {"lib" + name + "1", name + "-common", name + "-data",
                                                     "lib" + name + "-core", "python3-" + name};
        // Takes the first 2 to 5 candidates, so the upper bound must not exceed the length of the
        // list above. For vim and a draw of 3 these are libvim1, vim-common and vim-data.
        const std::vector<std::string> deps(candidates.begin(), candidates.begin() + draw(2, 5));
        const int archive = draw(800, 12000);
        const int disk = draw(5, 80);
        std::string depList;
        for (const std::string& d : deps)
            depList += (depList.empty() ? "" : " ") + d;

        line("Reading package lists... Done", 150);
        line("Building dependency tree... Done", 150);
        line("Reading state information... Done", 200);
        out_.writeln("The following additional packages will be installed:");
        line("  " + depList, 100);
        out_.writeln("Suggested packages:");
        line("  " + name + "-doc", 100);
        out_.writeln("The following NEW packages will be installed:");
        line("  " + name + " " + depList, 100);
        // The extra one is the package itself: three dependencies give "4 newly installed".
        out_.writeln("0 upgraded, " + std::to_string(deps.size() + 1) +
                     " newly installed, 0 to remove and 12 not upgraded.");
        out_.writeln(format("Need to get %d kB of archives.", archive));
        line(format("After this operation, %d MB of additional disk space will be used.", disk), 300);

        // The requested package is fetched first, but unpacked and set up after its dependencies.
        std::vector<std::string> packages{name};
        packages.insert(packages.end(), deps.begin(), deps.end());
        long long fetched = 0;
        for (std::size_t n = 0; n < packages.size(); ++n) {
            const int size = draw(100, 3000);
            // Adds up the sizes shown on the Get lines, so the Fetched line below agrees with
            // them.
            fetched += size;
            // The index starts at 0, the printed numbering at 1.
            out_.writeln("Get:" + std::to_string(n + 1) + " http://" + LinuxNet::mirror +
                         "/debian bookworm/main amd64 " + packages[n] + " amd64 " + version() + " [" +
                         std::to_string(size) + " kB]");
            if (!shell_.breakablePause(draw(100, 300))) return;
        }
        const int seconds = draw(1, 3);
        line("Fetched " + std::to_string(fetched) + " kB in " + std::to_string(seconds) + "s (" +
                 Text::fixed(archive / 1024.0, 1) + " MB/s)",
             200);
        line("(Reading database ... " + std::to_string(draw(38000, 42000)) +
                 " files and directories currently installed.)",
             200);

        for (const std::string& d : deps) {
            unpack(d);
            if (!shell_.breakablePause(draw(100, 300))) return;
        }
        unpack(name);
        ctx_.mydelay(300);
        for (const std::string& d : deps) {
            out_.writeln("Setting up " + d + " (" + version() + ") ...");
            if (!shell_.breakablePause(draw(100, 250))) return;
        }
        out_.writeln("Setting up " + name + " (" + version() + ") ...");
        // Only these two names get the service link. The comparison is exact, because debianApt
        // lowers the case of the verb but not of the package name.
        if (name == "nginx" || name == "mariadb-server") {
            ctx_.mydelay(300);
            out_.writeln(screenText("Created symlink /etc/systemd/system/multi-user.target.wants/" + name +
                                    ".service \u2192 /lib/systemd/system/" + name + ".service"));
        }
        ctx_.mydelay(200);
        line("Processing triggers for man-db (2.11.2-2) ...", 200);
        // This version is the installed one that upgradable() gives for libc-bin, so the two have
        // to be changed together.
        line("Processing triggers for libc-bin (2.36-9+deb12u3) ...", 300);
    }

    // An empty query falls back to nginx, as show does for an empty name, so the placeholder never
    // becomes an empty word.
    void search(const std::string& query) {
        for (const std::string& l : LinuxAptData::searchLines())
            out_.writeln(fill(l, query.empty() ? "nginx" : query));
    }

    void show(const std::string& name) {
        for (const std::string& l : LinuxAptData::showLines())
            out_.writeln(fill(l, name.empty() ? "nginx" : name));
    }

    // The listing ends with a yes or no question, but no key is read: after 800 ms the answer is
    // "Abort." whatever the user does.
    void upgrade() {
        line("Reading package lists... Done", 150);
        line("Building dependency tree... Done", 150);
        line("Reading state information... Done", 150);
        line("Calculating upgrade... Done", 200);
        for (const std::string& l : LinuxAptData::upgradeListing())
            out_.writeln(l);
        ctx_.mydelay(800);
        out_.writeln("Abort.");
    }

    // Always reports failure, echoing everything after the verb as it was typed.
    void remove(std::string_view rest) {
        out_.writeln("Reading package lists... Done");
        out_.writeln("Building dependency tree... Done");
        out_.writeln("Reading state information... Done");
        out_.writeln("E: Unable to locate package " + std::string(rest));
    }

    void usage() {
        for (const std::string& l : LinuxAptData::usageLines())
            out_.writeln(l);
    }

  private:
    int draw(int lo, int hi) { return ctx_.random().uniformInt(lo, hi); }
    std::string version() {
        const int a = draw(0, 9), b = draw(0, 9), revision = draw(1, 3);
        return "1." + std::to_string(a) + "." + std::to_string(b) + "-" + std::to_string(revision);
    }
    void line(const std::string& text, int pauseMs) {
        out_.writeln(text);
        ctx_.mydelay(pauseMs);
    }
    void unpack(const std::string& package) {
        out_.writeln("Selecting previously unselected package " + package + ".");
        out_.writeln("Preparing to unpack .../" + package + "_" + version() + "_amd64.deb ...");
        out_.writeln("Unpacking " + package + " (" + version() + ") ...");
    }
    // The pattern must hold exactly one conversion for an int, as value is the only argument. Text
    // beyond 127 characters would be cut off, not overrun the buffer.
    static std::string format(const char* pattern, int value) {
        char buf[128];
        std::snprintf(buf, sizeof buf, pattern, value);
        return buf;
    }
    // The keys here must match the names in braces in LinuxAptData. Lists printed without this
    // call, such as the installed packages and the usage text, must not contain placeholders.
    static std::string fill(const std::string& text, const std::string& name) {
        return fillText(text, {{"name", name},
                               {"mirror", LinuxNet::mirror},
                               {"security", LinuxNet::securityMirror},
                               {"maintainers", LinuxAptData::maintainers()},
                               {"homepage", LinuxAptData::homePage()},
                               {"author", LinuxAptData::author()}});
    }

    LinuxShell& shell_;
    GuestContext& ctx_;
    LinuxConsole& out_;
};

} // namespace

void debianApt(LinuxShell& shell, std::string_view args) {
    const std::size_t first = args.find_first_not_of(' ');
    std::string_view sub, rest;
    if (first != std::string_view::npos) {
        // For "  Install  vim" first is 2 and blank is 9, so sub is "Install" and rest is " vim",
        // which install receives trimmed. Without a blank, rest stays empty.
        const std::size_t blank = args.find(' ', first);
        sub = args.substr(first, blank == std::string_view::npos ? std::string_view::npos : blank - first);
        // A blank at the very end is fine: substr at the full length gives an empty view.
        if (blank != std::string_view::npos) rest = args.substr(blank + 1);
    }
    // Lowering the case makes "Install" and "install" the same verb. Empty or all-blank arguments
    // give an empty verb, which leads to the usage text.
    const std::string verb = lowerAscii(sub);
    AptRun apt(shell);
    if (verb == "update")
        apt.update();
    else if (verb == "list")
        apt.list(rest);
    else if (verb == "install")
        apt.install(trimBlanksAndTabs(rest));
    else if (verb == "search")
        apt.search(trimBlanksAndTabs(rest));
    else if (verb == "upgrade" || verb == "full-upgrade" || verb == "dist-upgrade")
        apt.upgrade();
    else if (verb == "show")
        apt.show(trimBlanksAndTabs(rest));
    else if (verb == "remove" || verb == "purge")
        apt.remove(rest);
    else if (verb.empty())
        apt.usage();
    else
        shell.console().writeln("E: Invalid operation " + verb);
}
