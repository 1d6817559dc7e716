#!/usr/bin/env bash
# Builds everything and runs every test: a plain build, a build with
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, and a
# bounded fuzzing run; then writes the robustness report from the results
# into the plain build directory, and with --docs into docs/robustness.md.
# Installs what is missing first (as root). Usage: scripts/test.sh [--docs]
# Build directories: BUILD_DIR, SANITIZE_BUILD_DIR, FUZZ_BUILD_DIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
to_docs=0
for argument in "$@"; do
  case $argument in
    --docs) to_docs=1 ;;
    *) echo "usage: scripts/test.sh [--docs]" >&2; exit 2 ;;
  esac
done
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

# How one ctest run went, from its JUnit file: how many entries ran, passed,
# failed and skipped, and which were skipped (a missing prerequisite) or failed.
ctest_summary() { # label junit-file
  python3 - "$@" <<'EOF'
import sys
import xml.etree.ElementTree as ET
label, path = sys.argv[1:]
try:
    cases = list(ET.parse(path).getroot().iter("testcase"))
except (OSError, ET.ParseError) as error:
    sys.exit("test: %s: no results (%s)" % (label, error))
by = {}
for case in cases:
    by.setdefault(case.get("status"), []).append(case.get("name"))
skipped, failed = by.get("notrun", []), by.get("fail", [])
print("test: %s: %d ran, %d passed, %d failed, %d skipped"
      % (label, len(cases) - len(skipped), len(by.get("run", [])), len(failed), len(skipped)))
for kind, names in (("skipped", skipped), ("failed", failed)):
    if names:
        print("test: %s: %s: %s" % (label, kind, " ".join(names)))
EOF
}

# Names every C and C++ file of the programs, the server, the fuzzers and the
# benchmark clients that drifts from .clang-format.
format_check() {
  local drift=() file
  while IFS= read -r file; do
    clang-format --dry-run --Werror "$top/$file" >/dev/null 2>&1 || drift+=("$file")
  done < <(cd "$top" && { find sealprint quillset printserver ippclient terminal simserver fuzz \
                            -name '*.cpp' -o -name '*.h'; ls bench/*.c bench/*.cpp; } | sort)
  if [ ${#drift[@]} -gt 0 ]; then
    printf 'test: not in the style of .clang-format (clang-format -i FILE):\n' >&2
    printf '  %s\n' "${drift[@]}" >&2
    return 1
  fi
}

stage install "$top/scripts/install-deps.sh"
format_status=0
stage format format_check || format_status=$?

stage plain-configure cmake -S "$top" -B "$build" -DWARNINGS_AS_ERRORS=ON
stage plain-build cmake --build "$build" -j"$(nproc)"
rm -rf "$build/robustness"
plain_status=0
stage plain-tests ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
  --output-junit "$build/ctest.xml" || plain_status=$?
ctest_summary "plain build" "$build/ctest.xml"
[ "$plain_status" -eq 0 ] || exit "$plain_status"

# Sanitizer reports go to files as well as failing the run: a report from a
# process whose status a test does not look at must not go unseen.
reports=$asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:exitcode=86:log_path=$reports/asan:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
stage sanitizer-configure cmake -S "$top" -B "$asan" -DSANITIZE=address,undefined \
  -DWARNINGS_AS_ERRORS=ON
stage sanitizer-build cmake --build "$asan" -j"$(nproc)"
tests_status=0
rm -rf "$asan/robustness"
stage sanitizer-tests ctest --test-dir "$asan" --output-on-failure -j"$(nproc)" \
  --output-junit "$asan/ctest.xml" || tests_status=$?
ctest_summary "sanitizer build" "$asan/ctest.xml" || tests_status=1
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
if compgen -G "$reports/*" >/dev/null; then
  echo "test: sanitizer reports:" >&2
  cat "$reports"/* >&2
  tests_status=1
fi

fuzz_status=0
stage fuzzing "$top/scripts/fuzz.sh" || fuzz_status=$?

report=$build/robustness.md
"$top/scripts/robustness-report.py" "$build" "$asan" "$FUZZ_BUILD_DIR" >"$report"
if [ "$to_docs" = 1 ]; then
  cp "$report" "$top/docs/robustness.md"
  report=$top/docs/robustness.md
fi
echo "test: robustness report: $report"
[ "$tests_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ] && [ "$format_status" -eq 0 ]
