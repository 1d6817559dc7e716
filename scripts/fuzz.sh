#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for a number of executions, bounded in time, from its committed seed
# corpus. An input that crashes a target is copied to
# fuzz/regressions/<target>/, where the normal test run replays it; commit
# it with the fix. Writes <build>/fuzz-results/summary.tsv.
# Usage: scripts/fuzz.sh   (FUZZ_BUILD_DIR; per target FUZZ_RUNS executions,
# 1,000,000, within at most FUZZ_SECONDS, 300)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
executions=${FUZZ_RUNS:-1000000}
seconds=${FUZZ_SECONDS:-300}
targets=(sealprint_response quillset_response quillset_cli)

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DFUZZ=ON -DSANITIZE=address,undefined \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# Room for the largest seed: an answer nested 10,000 levels deep (160 KB).
max_len=262144

results=$build/fuzz-results
rm -rf "$results"
mkdir -p "$results"
printf 'target\tseconds\texecutions\tnew_inputs\tcrashes\n' >"$results/summary.tsv"
status=0
for target in "${targets[@]}"; do
  dir=$results/$target
  mkdir -p "$dir/corpus" "$dir/artifacts"
  extra=()
  [ -f "$top/fuzz/$target.dict" ] && extra+=(-dict="$top/fuzz/$target.dict")
  start=$(date +%s)
  # close_fd_mask: the targets' own output is noise; libFuzzer and the
  # sanitizers keep reporting on a copy of standard error.
  if ! "$build/fuzz/fuzz_$target" -runs="$executions" -max_total_time="$seconds" -print_final_stats=1 \
       -close_fd_mask=3 -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" "${extra[@]}" \
       -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$top/fuzz/corpus/$target" \
       >"$dir/log" 2>&1; then
    status=1
  fi
  took=$(( $(date +%s) - start ))
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$dir/log" | tail -1)
  added=$(find "$dir/corpus" -type f | wc -l)
  crashes=0
  for artifact in "$dir"/artifacts/*; do
    [ -f "$artifact" ] || continue
    crashes=$((crashes + 1))
    mkdir -p "$top/fuzz/regressions/$target"
    cp "$artifact" "$top/fuzz/regressions/$target/"
    echo "fuzz: $target: $(basename "$artifact") saved to fuzz/regressions/$target/" >&2
  done
  printf '%s\t%s\t%s\t%s\t%s\n' "$target" "$took" "${runs:-0}" "$added" "$crashes" \
    >>"$results/summary.tsv"
  [ "$crashes" -eq 0 ] || status=1
  if [ "$status" -ne 0 ]; then tail -40 "$dir/log" >&2; fi
done
column -t "$results/summary.tsv"
exit $status
