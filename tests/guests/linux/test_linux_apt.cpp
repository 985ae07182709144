// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxTestSupport.hpp"

#include <regex>

using linux_test::Server;

// Drives apt command lines through the simulated shell and compares what comes back, partly by
// exact text and partly by patterns where versions, sizes and package counts vary. Each test
// builds its own Server, and the install test builds one per seed. Server::run empties the
// transcript before a line, so s.transcript holds the output of the latest command and must be
// read before the next one. The colour test reads the screen instead, and the last test reads the
// virtual clock and the keyboard queue.
TEST(LinuxApt, UsageListsAndInvalidOperations) {
    Server s;
    const auto usage = s.lines("apt");
    ASSERT_EQ(usage.size(), 14u);
    EXPECT_EQ(usage[0], "apt 2.6.1 (amd64)");
    EXPECT_EQ(usage[13], "  upgrade - upgrade the system by installing/upgrading packages");
    // Blanks after the command word do not count as an operation, so both lines print the usage.
    EXPECT_EQ(s.run("apt    "), s.run("apt"));
    EXPECT_EQ(s.run("apt frobnicate"), "E: Invalid operation frobnicate\n");
    // The operation is lower-cased before it is looked up and echoed, so FROB comes back as frob.
    // The word after it is not part of the message.
    EXPECT_EQ(s.run("apt-get FROB x"), "E: Invalid operation frob\n");
    // The em dash is no code page 437 character.
    EXPECT_EQ(s.run("apt LIST"),
              "Listing... Done\n(showing 50000+ packages ? use --installed or --upgradable)\n");
    const auto installed = s.lines("apt list --installed");
    ASSERT_EQ(installed.size(), 31u);
    EXPECT_EQ(installed[1], "adduser/now 3.134 all");
    EXPECT_EQ(installed[30], "wget/now 1.21.3-1+b2 amd64");
    // With both options given, --upgradable decides: the list shrinks from 31 lines to 9.
    const auto upgradable = s.lines("apt list --installed --upgradable");
    ASSERT_EQ(upgradable.size(), 9u);
    EXPECT_EQ(upgradable[1],
              "base-files/bookworm-updates 12.5+deb12u5 amd64 [upgradable from: 12.5+deb12u4]");
    EXPECT_EQ(upgradable[8],
              "python3-cryptography/bookworm-security 38.0.4-3+deb12u1 amd64 [upgradable from: 38.0.4-3]");
}

TEST(LinuxApt, UpgradableVersionsAreLightCyan) {
    Server s;
    s.clear();
    s.run("apt list --upgradable");
    EXPECT_EQ(s.row(2), "base-files/bookworm-updates 12.5+deb12u5 amd64 [upgradable from: 12.5+deb12u4]");
    // "base-files/bookworm-updates" is 10 + 1 + 16 = 27 characters in grey (7), then a blank, then
    // the 12 characters of "12.5+deb12u5" in light cyan (b), which makes the 40 compared here.
    EXPECT_EQ(s.colours(2).substr(0, 40), std::string(27, '7') + " " + std::string(12, 'b'));
    EXPECT_EQ(s.ctx.screen().lock()->_foreground, LinuxColour::grey);
}

TEST(LinuxApt, UpdateSearchShowRemoveAndUpgrade) {
    Server s;
    const auto update = s.lines("apt update");
    ASSERT_EQ(update.size(), 10u);
    EXPECT_EQ(update[0], "Hit:1 http://deb.example.invalid/debian bookworm InRelease");
    EXPECT_EQ(update[1],
              "Get:2 http://security.example.invalid/debian-security bookworm-security InRelease [48.0 kB]");

    // Without a term the search answers for nginx, and show below has the same default.
    const auto search = s.lines("apt search");
    ASSERT_EQ(search.size(), 16u);
    EXPECT_EQ(search[2], "nginx/stable 1.22.1-9 amd64");
    EXPECT_EQ(s.lines("apt search  redis ")[14], "libredis-mod-http-cache-purge/stable 2.5.2-2 amd64");

    // The result is kept because several lines of the same page are checked by index.
    const auto show = s.lines("apt show");
    ASSERT_EQ(show.size(), 19u);
    EXPECT_EQ(show[0], "Package: nginx");
    EXPECT_EQ(show[14], "APT-Sources: http://deb.example.invalid/debian bookworm/main amd64 Packages");
    EXPECT_EQ(show[16], " Nginx (\"engine X\") is a high-performance web and reverse proxy server");
    EXPECT_EQ(s.lines("apt show htop")[7],
              "Depends: htop-common (= 1.22.1-9), iproute2, libc6 (>= 2.34), libcrypt1 (>= 1:4.1.0)");
    // A value is never filled in twice: a name that looks like a blank of the table stays.
    EXPECT_EQ(s.lines("apt show {mirror}")[0], "Package: {mirror}");

    // An empty name still goes into the message, hence the blank before the line feed.
    EXPECT_EQ(s.run("apt remove"), "Reading package lists... Done\nBuilding dependency tree... Done\n"
                                   "Reading state information... Done\nE: Unable to locate package \n");
    // Search above drops both blanks before its term, but purge takes one as the separator and
    // keeps the second as part of the name. The trailing blank is gone in both.
    EXPECT_EQ(s.lines("apt purge  vim ")[3], "E: Unable to locate package  vim");

    // No key is queued, so the question is followed by "Abort." without an answer. The extra word
    // "now" does not get in the way.
    const auto upgrade = s.lines("apt upgrade now");
    ASSERT_EQ(upgrade.size(), 12u);
    EXPECT_EQ(upgrade[10], "Do you want to continue? [Y/n] ");
    EXPECT_EQ(upgrade[11], "Abort.");
    EXPECT_EQ(s.run("apt dist-upgrade"), s.run("apt full-upgrade"));
}

TEST(LinuxApt, InstallNamesItsDependencies) {
    // The number of dependencies varies, so a dozen seeds are tried and the checks below adapt to
    // the count found.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        Server s(seed);
        // lines() goes through run(), so the transcript copied next is the same output unsplit.
        const auto lines = s.lines("apt install htop");
        const std::string text = s.transcript;
        // 2 to 5 dependencies, the first of them in their fixed order.
        const std::string newLine = lines[8];
        // Two blanks, "htop", a blank and "li" make nine characters: the package itself comes
        // first, then libhtop1.
        ASSERT_EQ(newLine.substr(0, 9), "  htop li") << newLine;
        std::smatch m;
        // The match refers into text rather than copying it, so text has to stay alive and
        // unchanged until m[1] is read.
        ASSERT_TRUE(std::regex_search(
            text, m, std::regex("0 upgraded, (\\d) newly installed, 0 to remove and 12 not upgraded.")));
        // The count includes htop itself, so 2 to 5 dependencies give 3 to 6 packages.
        const int packages = std::stoi(m[1]);
        EXPECT_GE(packages, 3);
        EXPECT_LE(packages, 6);
        const std::vector<std::string> all = {"htop",      "libhtop1",     "htop-common",
                                              "htop-data", "libhtop-core", "python3-htop"};
        // One blank to start with and one before each name reproduce the two-blank indent: three
        // packages give "  htop libhtop1 htop-common".
        std::string expectedNew = " ";
        for (int i = 0; i < packages; ++i)
            expectedNew += " " + all[static_cast<std::size_t>(i)];
        EXPECT_EQ(newLine, expectedNew);
        for (int i = 0; i < packages; ++i) {
            const std::regex get("Get:" + std::to_string(i + 1) +
                                 " http://deb\\.example\\.invalid/debian bookworm/main amd64 " +
                                 all[static_cast<std::size_t>(i)] +
                                 " amd64 1\\.\\d\\.\\d-[123] \\[\\d+ kB\\]\n");
            EXPECT_TRUE(std::regex_search(text, get)) << i;
            EXPECT_NE(text.find("Setting up " + all[static_cast<std::size_t>(i)] + " (1."),
                      std::string::npos);
        }
        // With three packages, Get:1 to Get:3 must be there and Get:4 must not.
        EXPECT_EQ(text.find("Get:" + std::to_string(packages + 1)), std::string::npos);
        EXPECT_TRUE(std::regex_search(text, std::regex("Fetched \\d+ kB in [123]s \\(\\d+\\.\\d MB/s\\)\n")));
        EXPECT_EQ(text.find("Created symlink"), std::string::npos);
        EXPECT_EQ(lines.back(), "Processing triggers for libc-bin (2.36-9+deb12u3) ...");
    }
}

TEST(LinuxApt, InstallOfTheWebServerLinksItsUnit) {
    Server s;
    s.run("apt install nginx");
    EXPECT_NE(s.transcript.find("Created symlink /etc/systemd/system/multi-user.target.wants/nginx.service ? "
                                "/lib/systemd/system/nginx.service\n"),
              std::string::npos);
    // The unit is linked for the lower-case name alone, while the dependency names keep the
    // spelling that was typed.
    s.run("apt install NGINX");
    EXPECT_EQ(s.transcript.find("Created symlink"), std::string::npos);
    EXPECT_NE(s.transcript.find("libNGINX1"), std::string::npos);
    // Without a name: one of the ten defaults.
    s.run("apt install");
    std::smatch m;
    // Ending the pattern with "Processing" picks the last package set up, which is the requested
    // one, as its dependencies do not appear in the list of defaults.
    ASSERT_TRUE(std::regex_search(
        s.transcript, m, std::regex("Setting up ([^ ]+) \\(1\\.\\d\\.\\d-\\d\\) \\.\\.\\.\nProcessing")));
    const std::vector<std::string> defaults = {
        "nginx",          "htop",        "vim",       "tmux",   "git",
        "mariadb-server", "python3-pip", "docker.io", "screen", "curl"};
    EXPECT_NE(std::find(defaults.begin(), defaults.end(), m[1].str()), defaults.end()) << m[1];
}

TEST(LinuxApt, AKeyEndsTheTranscriptAfterThePause) {
    Server s;
    // Server starts at warp 9, where the pauses are too short for this test. At 1 the key at 30 ms
    // falls inside the first pause, after one line has been written.
    s.ctx.settingsValue.warpFactor = 1;
    // The first pause lasts 80 to 250 ms.
    s.ctx.keyAt(30, DOSKey::ch('x'));
    EXPECT_EQ(s.run("apt update"), "Hit:1 http://deb.example.invalid/debian bookworm InRelease\n");
    EXPECT_EQ(s.ctx.keyboard().count(), 1u); // left for the editor
    // The longest first pause is 250 ms, and 10 ms more are allowed for the rest.
    EXPECT_LE(s.ctx.nowMs(), 260);
}
