#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 60)
# over its seeds in tests/fuzz/<name>/ and its kept crash cases in tests/fuzz/<name>/crashes/.
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shopt -s nullglob
sources=(tests/fuzz/*_fuzz.cpp)
if [ ${#sources[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DRAILWAY_FUZZ=ON -DRAILWAY_SANITIZE=ON \
  -DRAILWAY_BENCH=OFF -DRAILWAY_WERROR=ON >/dev/null
targets=()
for s in "${sources[@]}"; do targets+=("$(basename "$s" .cpp)"); done
cmake --build build-fuzz --target "${targets[@]}"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
for t in "${targets[@]}"; do
  seeds="tests/fuzz/${t%_fuzz}"
  mkdir -p "build-fuzz/corpus/$t"
  # The kept crash cases first, one by one: each must now run clean.
  for c in "$seeds"/crashes/*; do
    if ! "build-fuzz/tests/$t" "$c" >/dev/null 2>&1; then
      echo "fuzz regression $c fails:"
      "build-fuzz/tests/$t" "$c"
      exit 1
    fi
  done
  echo "fuzzing $t for ${seconds}s"
  "build-fuzz/tests/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/$t-" "build-fuzz/corpus/$t" "$seeds" 2>&1 | tail -n 3
done
echo "fuzzing done"
