#!/usr/bin/env bash
# Builds everything and runs every test: a plain build, a build with
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, and a
# bounded fuzzing run; then writes docs/robustness.md from the results.
# Installs what is missing first (as root). Usage: scripts/test.sh
# Build directories: BUILD_DIR, SANITIZE_BUILD_DIR, FUZZ_BUILD_DIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
asan=${SANITIZE_BUILD_DIR:-$top/build-asan}
export FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$top/build-fuzz}
mkdir -p "$build"
times=$build/stage-times.tsv
: >"$times"
stage() { # name command...
  local name=$1 start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  printf '%s\t%s\t%s\n' "$name" "$(( $(date +%s) - start ))" "$status" >>"$times"
  return $status
}

stage install "$top/scripts/install-deps.sh"

cmake -S "$top" -B "$build" -DWARNINGS_AS_ERRORS=ON
stage plain-build cmake --build "$build" -j"$(nproc)"
rm -rf "$build/robustness"
stage plain-tests ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
  --output-junit "$build/ctest.xml"

# Sanitizer reports go to files as well as failing the run: a report from a
# process whose status a test does not look at must not go unseen.
reports=$asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:exitcode=86:log_path=$reports/asan:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
cmake -S "$top" -B "$asan" -DSANITIZE=address,undefined -DWARNINGS_AS_ERRORS=ON
stage sanitizer-build cmake --build "$asan" -j"$(nproc)"
tests_status=0
rm -rf "$asan/robustness"
stage sanitizer-tests ctest --test-dir "$asan" --output-on-failure -j"$(nproc)" \
  --output-junit "$asan/ctest.xml" || tests_status=$?
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
if compgen -G "$reports/*" >/dev/null; then
  echo "test: sanitizer reports:" >&2
  cat "$reports"/* >&2
  tests_status=1
fi

fuzz_status=0
stage fuzzing "$top/scripts/fuzz.sh" || fuzz_status=$?

mkdir -p "$top/docs"
"$top/scripts/robustness-report.py" "$build" "$asan" "$FUZZ_BUILD_DIR" >"$top/docs/robustness.md"
[ "$tests_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ]
