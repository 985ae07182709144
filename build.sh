#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# ./build.sh run   installs what is missing, builds and starts Pelmora
# ./build.sh test  installs what is missing, builds and passes every test
#                  (plain; AddressSanitizer+UBSan with the libFuzzer targets for a bounded
#                  number of runs each; ThreadSanitizer on the machine's tests)
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}
jobs=$(nproc 2>/dev/null || echo 4)

scripts/setup-debian.sh

# build PRESET [COMMAND...]: configures and builds PRESET, under COMMAND (such as nice) if given.
build() {
  local preset=$1
  shift
  "$@" cmake --preset "$preset" >/dev/null
  "$@" cmake --build --preset "$preset" -j "$jobs"
}

case "$what" in
  run)
    build release
    if [ ! -x build/release/bin/pelmora ]; then echo "built; the application is not part of this build yet"; exit 0; fi
    exec build/release/bin/pelmora
    ;;
  test)
    # The presets build one after another. Each one's tests run while the next one builds, and
    # the builds after the first run at a lower priority, so the tests keep their pace.
    presets=(release asan tsan)
    pids=()
    trap 'for p in "${pids[@]}"; do kill -- -"$p" 2>/dev/null; done' EXIT
    for i in "${!presets[@]}"; do
      preset=${presets[$i]}
      echo "=== $preset: build (at ${SECONDS} s)"
      if [ "$i" -eq 0 ]; then build "$preset"; else build "$preset" nice -n 10; fi
      echo "=== $preset: tests started (at ${SECONDS} s; build/$preset/ctest.log)"
      # The last preset's tests have the machine to themselves: every core runs them.
      parallel=()
      [ "$i" -eq $((${#presets[@]} - 1)) ] && parallel=(-j "$jobs")
      setsid ctest --preset "$preset" "${parallel[@]}" >"build/$preset/ctest.log" 2>&1 &
      pids+=($!)
    done
    failed=()
    for i in "${!presets[@]}"; do
      preset=${presets[$i]}
      rc=0
      wait "${pids[$i]}" || rc=$?
      echo "=== $preset: tests (done by ${SECONDS} s)"
      cat "build/$preset/ctest.log"
      [ "$rc" -eq 0 ] || failed+=("$preset")
    done
    pids=()
    if [ ${#failed[@]} -gt 0 ]; then echo "=== tests failed in: ${failed[*]}"; exit 1; fi
    echo "=== every preset's tests passed (${SECONDS} s)"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
