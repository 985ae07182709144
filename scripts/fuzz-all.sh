#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs every fuzz target for RUNS executions (10^6 unless given) from a scratch copy of its
# seed corpus, each on one core, JOBS targets at once, and prints per target the executions,
# the executions per second and the time taken. Builds the targets with the asan preset first.
# A finding stops its target; its crash file stays in the target's folder under OUT.
# Usage: scripts/fuzz-all.sh [-r RUNS] [-j JOBS] [-o OUT] [target...]
set -u
cd "$(dirname "$0")/.."
runs=1000000
jobs=$(($(nproc) / 2))
[ "$jobs" -ge 1 ] || jobs=1
out=build/asan/fuzz-all
while getopts "r:j:o:" opt; do
    case $opt in
    r) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    *) echo "usage: $0 [-r RUNS] [-j JOBS] [-o OUT] [target...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=($(sed -n 's/^set(PELMORA_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/CMakeLists.txt))
fi

cmake --preset asan >/dev/null || exit 1
cmake --build --preset asan --target "${targets[@]/#/fuzz_}" || exit 1
mkdir -p "$out"

run_one() {
    local name=$1 dir=$out/$1
    rm -rf "$dir"
    mkdir -p "$dir/corpus" "$dir/log"
    cp -r "fuzz/corpus/$name/." "$dir/corpus/"
    local start end rc
    start=$(date +%s.%N)
    (cd "$dir" && PELMORA_DEBUG_LOG_DIR=$PWD/log "$OLDPWD/build/asan/bin/fuzz_$name" -seed=1 -runs="$runs" \
        -max_len=4096 -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 corpus >fuzz.log 2>&1)
    rc=$?
    end=$(date +%s.%N)
    awk -v name="$name" -v rc="$rc" -v start="$start" -v end="$end" '
        /stat::number_of_executed_units:/ { n = $2 }
        /DONE|pulse|NEW|REDUCE/ { for (i = 1; i <= NF; i++) if ($i == "cov:") cov = $(i + 1) }
        END {
            t = end - start
            printf "%-14s %9d runs %8.0f s %7.0f exec/s  cov %s  %s\n", name, n, t, (t > 0 ? n / t : 0), cov,
                   rc == 0 ? "ok" : "FAILED (" rc ")"
        }' "$dir/fuzz.log" >"$dir/summary"
    cat "$dir/summary"
}

echo "fuzzing ${#targets[@]} targets for $runs runs each, $jobs at once; logs in $out/<target>/fuzz.log"
running=0
for t in "${targets[@]}"; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait
echo "---"
failed=0
for t in "${targets[@]}"; do
    cat "$out/$t/summary"
    grep -q FAILED "$out/$t/summary" && failed=1
done
exit $failed
