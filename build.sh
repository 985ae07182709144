#!/usr/bin/env bash
# ./build.sh run   installs what is missing, builds and starts Pelmora
# ./build.sh test  installs what is missing, builds and passes every test
#                  (plain, AddressSanitizer+UBSan, ThreadSanitizer on the threaded tests,
#                  and the libFuzzer targets for a bounded number of runs each)
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}
jobs=$(nproc 2>/dev/null || echo 4)

scripts/setup-debian.sh

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

case "$what" in
  run)
    build release
    if [ ! -x build/release/bin/pelmora ]; then echo "built; the application is not part of this build yet"; exit 0; fi
    exec build/release/bin/pelmora
    ;;
  test)
    for preset in release asan tsan fuzz; do
      echo "=== $preset"
      build "$preset"
      ctest --preset "$preset"
    done
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
