#!/usr/bin/env bash
# Sets up a fresh machine, then builds and runs the whole test suite: the normal build, the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# every fuzz target over its seeds and kept crash cases.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
supp="$PWD/tests/sanitizer"

echo "== normal build"
cmake -S . -B build -G Ninja -DRAILWAY_WERROR=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DRAILWAY_WERROR=ON -DRAILWAY_SANITIZE=ON -DRAILWAY_BENCH=OFF
cmake --build build-asan -j "$jobs"
# intercept_tls_get_addr=0: this compiler's sanitizer runtime can mistake a malloc'd block for
# an old glibc's dynamic-TLS header and then crash its leak checker at exit, after a test has
# passed (Mesa's threads use dynamic TLS). The leak check still scans every thread's stack and
# static TLS.
(cd build-asan &&
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0" \
  LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --output-on-failure -j "$jobs" --timeout 900)

echo "== fuzz targets"
scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
