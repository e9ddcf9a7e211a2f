#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# AddressSanitizer/UndefinedBehaviorSanitizer build of the headless suites, and the fuzzer.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

./scripts/install-deps.sh

jobs=$(nproc)
# Each stage's heading says how long the run has taken so far, so a slow stage shows in the log.
stage() { echo "== $1 == ($SECONDS s so far)"; }
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

stage "Build (RelWithDebInfo)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

stage "Tests"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)

stage "Package: build, unpack, run and validate"
dist/check-package.sh build

stage "Sanitizer build and tests"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBRENNIC_SANITIZE=ON \
      -DBRENNIC_WITH_APP=OFF -DBRENNIC_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure -j"$jobs" --timeout 900)

stage "ThreadSanitizer build and tests of parallel runs and reading (model, document, experiments)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENNIC_SANITIZE_THREAD=ON \
      -DBRENNIC_WITH_APP=OFF -DBRENNIC_WITH_GRAPHICS=OFF -DBRENNIC_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target experiment_tests model_tests document_tests
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -j"$jobs" -R '^(experiment_tests|model_tests|document_tests)$' --timeout 900)

if [ -x fuzz/run.sh ]; then
  stage "Fuzzing the model and experiment readers"
  fuzz/run.sh
fi

echo "All test stages passed in $SECONDS s."
