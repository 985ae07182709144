// SPDX-License-Identifier: GPL-2.0-or-later
// The small commands' fixed answers: disk and memory tables, system name, logins. Data only.
#include "LinuxShellTexts.hpp"

namespace LinuxShellTexts {

// Hands out the answers of df and free as ready-made rows, one table with scaled figures and one
// with plain figures for either command. A table is built on its first call and lives until the
// program ends, so the returned reference stays valid and no copy is needed.
const std::vector<std::string>& diskHuman() {
    static const std::vector<std::string> lines = {
        "Filesystem     Size  Used Avail Use% Mounted on",  "udev           976M     0  976M   0% /dev",
        "tmpfs          200M  592K  199M   1% /run",        "/dev/vda1       80G   12G   65G  16% /",
        "tmpfs          996M     0  996M   0% /dev/shm",    "tmpfs          5.0M     0  5.0M   0% /run/lock",
        "tmpfs          200M     0  200M   0% /run/user/0",
    };
    return lines;
}

// Counts in 1K blocks and leaves out the /run/lock and /run/user/0 rows of diskHuman. The /dev row
// must agree with it: 999500 / 1024 is the 976M shown there.
const std::vector<std::string>& diskBlocks() {
    static const std::vector<std::string> lines = {
        "Filesystem     1K-blocks  Used Avail Use% Mounted on",
        "udev            999500       0    999500   0% /dev",
        "tmpfs           204536     592    203944   1% /run",
        "/dev/vda1     82042128 12384516  68238308  16% /",
        "tmpfs          1019764       0   1019764   0% /dev/shm",
    };
    return lines;
}

const std::vector<std::string>& memoryHuman() {
    static const std::vector<std::string> lines = {
        "               total        used        free      shared  buff/cache   available",
        "Mem:           1.9Gi       412Mi       512Mi        24Mi       1.0Gi       1.4Gi",
        "Swap:          512Mi          0B       512Mi",
    };
    return lines;
}

// Figures in KiB behind those of memoryHuman: 421888 / 1024 = 412Mi used. In the Mem row used,
// free and buff/cache add up to the total: 421888 + 524800 + 1092840 = 2039528.
const std::vector<std::string>& memoryPlain() {
    static const std::vector<std::string> lines = {
        "               total        used        free      shared  buff/cache   available",
        "Mem:         2039528      421888      524800       24576     1092840     1455208",
        "Swap:         524284           0      524284",
    };
    return lines;
}

} // namespace LinuxShellTexts
