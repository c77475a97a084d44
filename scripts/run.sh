#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and its data, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target railway railway_data
cd build/run
exec ./railway "$@"
