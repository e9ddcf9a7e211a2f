#!/usr/bin/env bash
# Installs what is missing, builds, and opens a model (the bundled example by default) in
# the Brennic desktop window. Without a display it runs the headless tool instead and says
# where it wrote the results.
set -euo pipefail
cd "$(dirname "$0")"

model=${1:-examples/archipelago.xml}
if [ ! -f "$model" ]; then
  echo "run.sh: $model: no such file" >&2
  exit 1
fi

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target brennic brennic-cli

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/brennic "$model"
fi

echo "No display found: running the headless brennic-cli on $model instead."
base="${model%.*}"
build/cli/brennic-cli "$model" --summary --csv "$base.csv" \
  --png-diagram "$base-diagram.png" --png-timegraph "$base-timegraph.png" --fit-timegraph
echo "Wrote every series and link flow to $base.csv"
echo "Wrote pictures of the diagram and the time graph to $base-diagram.png and $base-timegraph.png"
