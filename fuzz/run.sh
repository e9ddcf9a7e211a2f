#!/usr/bin/env bash
# Builds the two fuzzers and runs them for a while (60 s in all unless FUZZ_SECONDS says
# otherwise; three quarters to the model reader, a quarter to experiment files and
# addresses) from the example and test models, the example experiment and a few addresses. Exits non-zero on any crash, sanitizer
# report, timeout or out-of-memory; the input that caused it is left in the work dir.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
work=${FUZZ_WORK_DIR:-$build/work}
seconds=${FUZZ_SECONDS:-60}

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build "$build" -j"$(nproc)" --target model_reader_fuzzer experiment_fuzzer

model_seconds=$(( seconds * 3 / 4 ))
experiment_seconds=$(( seconds - model_seconds ))
[ "$experiment_seconds" -ge 1 ] || experiment_seconds=1

mkdir -p "$work/corpus" "$work/experiment-corpus" "$work/artifacts"
find "$top/examples" "$top/tests" -path '*/data/*' -name '*.xml' -exec cp -t "$work/corpus" {} + 2>/dev/null || true
cp -t "$work/corpus" "$top"/examples/*.xml
# Short runs of the seeds keep the executions fast; mutations still reach long runs.
sed -i -E 's/DataYears="[^"]*"/DataYears="6"/' "$work"/corpus/*.xml

# Experiments: the example's file, and each line of addresses.txt as one input.
cp -t "$work/experiment-corpus" "$top/examples/archipelago-study.xml"
n=0
while IFS= read -r line; do
    n=$((n + 1))
    printf '%s' "$line" >"$work/experiment-corpus/address-$n"
done <"$here/addresses.txt"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=0
# Runs one fuzzer: NAME CORPUS DICTIONARY SECONDS.
fuzz() {
    local name=$1 corpus=$2 dict=$3 time=$4 status=0
    local log=$work/$name.log
    "$build/$name" "$corpus" -dict="$dict" \
        -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$log" 2>&1 || status=$?
    local executions
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "$name: ${executions:-unknown} executions in about $time s (log: $log)"
    if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error:' "$log"; then
        echo "$name found a failure (exit $status):" >&2
        grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" >&2 || tail -n 30 "$log" >&2
        failed=1
    fi
}
fuzz model_reader_fuzzer "$work/corpus" "$here/model.dict" "$model_seconds"
rm -rf "$work/tmp" && mkdir -p "$work/tmp"
TMPDIR="$work/tmp" fuzz experiment_fuzzer "$work/experiment-corpus" "$here/experiment.dict" "$experiment_seconds"
rm -rf "$work/tmp"
exit "$failed"
