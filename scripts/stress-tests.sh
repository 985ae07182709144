#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The release suite on a busy machine: ctest runs three times as many tests at once as there are
# cores while as many busy loops keep every core loaded, round after round, until a round fails
# or three have passed in a row. Each round's log stays in build/release/stress-round-N.log.
# Usage: scripts/stress-tests.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
cores=$(nproc 2>/dev/null || echo 4)
jobs=$((3 * cores))

cmake --preset release >/dev/null
cmake --build --preset release -j "$cores"

loops=()
stop_loops() {
  for p in "${loops[@]}"; do kill "$p" 2>/dev/null || true; done
  wait "${loops[@]}" 2>/dev/null || true
}
trap stop_loops EXIT
for _ in $(seq "$jobs"); do
  bash -c 'while :; do :; done' &
  loops+=($!)
done
echo "=== $jobs busy loops on $cores cores; ctest -j $jobs, $rounds rounds"

for round in $(seq "$rounds"); do
  log=build/release/stress-round-$round.log
  start=$SECONDS
  echo "=== round $round (log: $log)"
  if ! ctest --preset release -j "$jobs" >"$log" 2>&1; then
    grep -E "tests passed|\(Failed\)|\(Timeout\)|\(SEGFAULT\)|\(Subprocess" "$log" || true
    echo "=== round $round FAILED after $((SECONDS - start)) s"
    exit 1
  fi
  echo "=== round $round passed in $((SECONDS - start)) s: $(grep -E "tests passed" "$log")"
done
echo "=== $rounds rounds in a row passed"
