#!/usr/bin/env bash
# Builds the model-reader fuzzer and runs it for a while (60 s unless FUZZ_SECONDS says
# otherwise) from the example and test models. Exits non-zero on any crash, sanitizer
# report, timeout or out-of-memory; the input that caused it is left in the work dir.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
work=${FUZZ_WORK_DIR:-$build/work}
seconds=${FUZZ_SECONDS:-60}

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build "$build" -j"$(nproc)" --target model_reader_fuzzer

mkdir -p "$work/corpus" "$work/artifacts"
find "$top/examples" "$top/tests" -path '*/data/*' -name '*.xml' -exec cp -t "$work/corpus" {} + 2>/dev/null || true
cp -t "$work/corpus" "$top"/examples/*.xml
# Short runs of the seeds keep the executions fast; mutations still reach long runs.
sed -i -E 's/DataYears="[^"]*"/DataYears="6"/' "$work"/corpus/*.xml

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
log=$work/fuzz.log
status=0
"$build/model_reader_fuzzer" "$work/corpus" -dict="$here/model.dict" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "Fuzzer: ${executions:-unknown} executions in about $seconds s (log: $log)"
if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error:' "$log"; then
    echo "Fuzzer found a failure (exit $status):" >&2
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" >&2 || tail -n 30 "$log" >&2
    exit 1
fi
