#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every C++ file the repository tracks is laid out as .clang-format says: clang-format --dry-run
# --Werror on each, naming the files it would change. Skips (77) outside a git checkout or
# without clang-format.
set -u
cd "$(dirname "$0")/.." || exit 1
command -v clang-format >/dev/null || { echo "clang-format missing: skipped"; exit 77; }
files=$(git ls-files '*.cpp' '*.hpp' '*.h' '*.c' 2>/dev/null) || { echo "not a git checkout: skipped"; exit 77; }
[ -n "$files" ] || { echo "no files tracked: skipped"; exit 77; }
# In parallel; clang-format names each file it would change, once per place.
bad=$(printf '%s\n' "$files" | xargs -r -P "$(nproc)" -n 16 clang-format --dry-run --Werror 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
    echo "not laid out as .clang-format says (clang-format -i on each mends it):"
    printf '  %s\n' $bad
    exit 1
fi
echo "$(wc -l <<<"$files") files laid out as .clang-format says"
