#!/usr/bin/env bash
# Installs what is missing, builds, and runs Brennic on a model (the bundled example by default).
set -euo pipefail
cd "$(dirname "$0")"

model=${1:-examples/archipelago.xml}

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENNIC_TESTS=OFF -DBRENNIC_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target brennic-cli

csv="${model%.*}.csv"
build/cli/brennic-cli "$model" --summary --csv "$csv"
echo "Wrote every series and link flow to $csv"
