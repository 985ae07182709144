// SPDX-License-Identifier: GPL-2.0-or-later
// The package manager's transcripts: the index update, the package lists, the search and show
// pages and the usage text. Data only.
#include "LinuxApt.hpp"

namespace LinuxAptData {

// Supplies the fixed text that AptRun prints. Each list is a static local, built on the first call
// and then returned by reference, so callers can loop over it without a copy and the reference
// stays valid. Names in braces are filled in by AptRun::fill, but only for the update, search and
// show texts; the other lists are printed as they stand. Several figures are repeated between
// lists and have to be changed together.
const char* maintainers() {
    return "pkg-nginx-maintainers@lists.example.invalid";
}
// Used for the homepage field of the show page.
const char* homePage() {
    return "https://nginx.example.invalid";
}
// Goes into the description at the end of the show page.
const char* author() {
    return "Ivo Stern";
}

const std::vector<std::string>& updateLines() {
    // The four Get sizes, 48.0 + 55.4 + 184 + 108, make 395.4, which is the 395 kB of the Fetched
    // line. With a pause of 80 to 250 ms after each of the ten lines, the whole update takes 0.8
    // to 2.5 s of nominal time.
    static const std::vector<std::string> lines = {
        "Hit:1 http://{mirror}/debian bookworm InRelease",
        "Get:2 http://{security}/debian-security bookworm-security InRelease [48.0 kB]",
        "Get:3 http://{mirror}/debian bookworm-updates InRelease [55.4 kB]",
        "Get:4 http://{security}/debian-security bookworm-security/main amd64 Packages [184 kB]",
        "Get:5 http://{security}/debian-security bookworm-security/main Translation-en [108 kB]",
        "Fetched 395 kB in 1s (412 kB/s)",
        "Reading package lists... Done",
        "Building dependency tree... Done",
        "Reading state information... Done",
        "12 packages can be upgraded. Run 'apt list --upgradable' to see them.",
    };
    return lines;
}

const std::vector<std::string>& installedLines() {
    // In alphabetical order, as the caller does not sort. The versions of libc6 and openssh-server
    // are also the installed versions in upgradable(), and that of man-db is repeated in the
    // trigger line of install. At 15 ms a line, the 30 lines take 450 ms.
    static const std::vector<std::string> lines = {
        "adduser/now 3.134 all",
        "apt/now 2.6.1 amd64",
        "bash/now 5.2.15-2+b2 amd64",
        "ca-certificates/now 20230311 all",
        "coreutils/now 9.1-1 amd64",
        "cron/now 3.0pl1-162 amd64",
        "curl/now 7.88.1-10+deb12u4 amd64",
        "dpkg/now 1.21.22 amd64",
        "git/now 1:2.39.2-1.1 amd64",
        "htop/now 3.2.2-2 amd64",
        "ifupdown/now 0.8.41 amd64",
        "iproute2/now 6.1.0-3 amd64",
        "iputils-ping/now 3:20221126-1 amd64",
        "less/now 590-2.1~deb12u1 all",
        "libc6/now 2.36-9+deb12u3 amd64",
        "linux-image-amd64/now 6.1.55-1 amd64",
        "logrotate/now 3.21.0-1 amd64",
        "man-db/now 2.11.2-2 amd64",
        "nano/now 7.2-1 amd64",
        "nginx/now 1.22.1-9 amd64",
        "openssh-server/now 1:9.2p1-2+deb12u1 amd64",
        "postfix/now 3.7.6-0+deb12u1 amd64",
        "python3/now 3.11.2-1+b1 amd64",
        "screen/now 4.9.0-4 amd64",
        "ssh/now 1:9.2p1-2+deb12u1 all",
        "sudo/now 1.9.13p3-1+deb12u1 amd64",
        "systemd/now 252.17-1~deb12u1 amd64",
        "tmux/now 3.3a-3 amd64",
        "vim/now 2:9.0.1378-2 amd64",
        "wget/now 1.21.3-1+b2 amd64",
    };
    return lines;
}

const std::vector<Upgradable>& upgradable() {
    // The fields are filled by position: name and suite, new version, architecture, installed
    // version. All four are plain strings, so swapping the two versions would still compile and
    // print the upgrade backwards. The eight rows are the same packages that upgradeListing()
    // names.
    static const std::vector<Upgradable> rows = {
        {"base-files/bookworm-updates", "12.5+deb12u5", "amd64", "12.5+deb12u4"},
        {"libc-bin/bookworm", "2.36-9+deb12u4", "amd64", "2.36-9+deb12u3"},
        {"libc6/bookworm", "2.36-9+deb12u4", "amd64", "2.36-9+deb12u3"},
        {"libssl3/bookworm-security", "3.0.11-1~deb12u2", "amd64", "3.0.11-1~deb12u1"},
        {"openssh-client/bookworm-security", "1:9.2p1-2+deb12u2", "amd64", "1:9.2p1-2+deb12u1"},
        {"openssh-server/bookworm-security", "1:9.2p1-2+deb12u2", "amd64", "1:9.2p1-2+deb12u1"},
        {"openssl/bookworm-security", "3.0.11-1~deb12u2", "amd64", "3.0.11-1~deb12u1"},
        {"python3-cryptography/bookworm-security", "38.0.4-3+deb12u1", "amd64", "38.0.4-3"},
    };
    return rows;
}

const std::vector<std::string>& defaultInstallNames() {
    // One of these is drawn when install gets no name. The draw uses the size of the list, so
    // names can be added freely, but at least one must remain. Choosing nginx or mariadb-server
    // also brings the service link line.
    static const std::vector<std::string> names = {
        "nginx", "htop", "vim", "tmux", "git", "mariadb-server", "python3-pip", "docker.io", "screen", "curl",
    };
    return names;
}

const std::vector<std::string>& searchLines() {
    // Only the braces change with the query: for vim the last package becomes
    // "libvim-mod-http-cache-purge", while versions and descriptions stay as written. The leading
    // blanks indent a description under its package, and the empty strings print the blank lines
    // between results.
    static const std::vector<std::string> lines = {
        "Sorting... Done",
        "Full Text Search... Done",
        "{name}/stable 1.22.1-9 amd64",
        "  {name} - small, powerful, scalable web/proxy server",
        "",
        "{name}-common/stable 1.22.1-9 all",
        "  small, powerful, scalable web/proxy server - common files",
        "",
        "{name}-doc/stable 1.22.1-9 all",
        "  small, powerful, scalable web/proxy server - documentation",
        "",
        "{name}-extras/stable 1.22.1-9 amd64",
        "  nginx web/proxy server (extended version)",
        "",
        "lib{name}-mod-http-cache-purge/stable 2.5.2-2 amd64",
        "  HTTP cache purge module for nginx",
    };
    return lines;
}

const std::vector<std::string>& showLines() {
    // The one list that uses the maintainers, homepage and author placeholders. The lines after
    // Description begin with a blank because that marks a continued field in Debian package
    // records; without it they would read as new fields.
    static const std::vector<std::string> lines = {
        "Package: {name}",
        "Version: 1.22.1-9",
        "Priority: optional",
        "Section: httpd",
        "Maintainer: Debian Nginx Maintainers <{maintainers}>",
        "Installed-Size: 87.0 kB",
        "Provides: httpd, httpd-cgi",
        "Depends: {name}-common (= 1.22.1-9), iproute2, libc6 (>= 2.34), libcrypt1 (>= 1:4.1.0)",
        "Recommends: {name}-extras",
        "Suggests: fcgiwrap, ssl-cert",
        "Homepage: {homepage}",
        "Tag: implemented-in::c, interface::daemon, network::server, network::service",
        "Download-Size: 84.5 kB",
        "APT-Manual-Installed: yes",
        "APT-Sources: http://{mirror}/debian bookworm/main amd64 Packages",
        "Description: small, powerful, scalable web/proxy server",
        " Nginx (\"engine X\") is a high-performance web and reverse proxy server",
        " created by {author}. It can be used both as a standalone web server",
        " and as a proxy to reduce the load on back-end HTTP or mail servers.",
    };
    return lines;
}

const std::vector<std::string>& usageLines() {
    // Printed without filling in, so text in braces would appear literally. It is shown when apt
    // is called without a verb; an unknown verb gets an error line instead.
    static const std::vector<std::string> lines = {
        "apt 2.6.1 (amd64)",
        "Usage: apt [options] command",
        "",
        "apt is a commandline package manager and provides commands for",
        "searching and managing as well as querying information about packages.",
        "",
        "Most used commands:",
        "  list - list packages based on package names",
        "  search - search in package descriptions",
        "  show - show package details",
        "  install - install packages",
        "  remove - remove packages",
        "  update - update list of available packages",
        "  upgrade - upgrade the system by installing/upgrading packages",
    };
    return lines;
}

const std::vector<std::string>& upgradeListing() {
    // The package names must stay in step with upgradable(): seven on the first line and one on
    // the second make the 8 of the summary. The question has to remain the last line, because
    // upgrade() prints "Abort." straight after this list as its answer.
    static const std::vector<std::string> lines = {
        "The following packages will be upgraded:",
        "  base-files libc-bin libc6 libssl3 openssh-client openssh-server openssl",
        "  python3-cryptography",
        "8 upgraded, 0 newly installed, 0 to remove and 0 not upgraded.",
        "Need to get 12.4 MB of archives.",
        "After this operation, 32.8 kB of additional disk space will be used.",
        "Do you want to continue? [Y/n] ",
    };
    return lines;
}

} // namespace LinuxAptData
