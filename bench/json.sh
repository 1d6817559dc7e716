#!/usr/bin/env bash
# The JSON benchmark: `quillset --json -j 17` beside the text form
# `quillset -j 17` for answers of 20,000, 80,000 and 200,000 attributes with
# distinct names and of one collection of 80,000 members
# (bench/hostile_answer.py --names, --members); the goal is the JSON of the
# 200,000 names within twice the text form's time. Medians of 3 runs each,
# the two forms interleaved.
#
#   bench/json.sh [--build DIR] [--docs]
#
# Builds quillset in Release in build-bench/ (or uses DIR), prints the table
# and, with --docs, writes it to the marked block of docs/benchmarks.md.
# About a minute on a quiet 2-core machine.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=$top/build-bench
to_docs=0
rounds=3
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --docs) to_docs=1 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "json.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

open_work
build_release quillset/quillset quillset

# One run of quillset with the given options against the server: its wall
# time in seconds.
run_once() {
  env -i PATH=/usr/bin:/bin HOME="$work" LC_ALL=C.UTF-8 CUPS_SERVER="127.0.0.1:$port" \
    CUPS_USER=operator /usr/bin/time -f '%e' -o "$work/time" \
    "$build/quillset/quillset" "$@" -j 17 >"$work/out" 2>"$work/err" ||
    { echo "json.sh: quillset $* failed: $(head -c 200 "$work/err")" >&2; exit 1; }
  tail -n 1 "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

rows=$work/rows.tsv
: >"$rows"
for answer in "names 20000" "names 80000" "names 200000" "members 80000"; do
  read -r kind count <<<"$answer"
  rm -f "$work/port"
  python3 "$here/hostile_answer.py" "--$kind" "$count" "$work/port" &
  server_pid=$!
  wait_port_file "$work/port" "$server_pid" 60 ||
    { echo "json.sh: the server did not start" >&2; exit 1; }
  port=$(cat "$work/port")
  : >"$work/text" && : >"$work/json"
  for _ in $(seq "$rounds"); do
    run_once >>"$work/text"
    run_once --json >>"$work/json"
  done
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
  server_pid=
  text=$(median <"$work/text") json=$(median <"$work/json")
  printf '%s\t%s\t%s\t%s\n' "$kind" "$count" "$text" "$json" >>"$rows"
  printf '   %-8s %7s   text %6s s   json %6s s\n' "$kind" "$count" "$text" "$json"
done

{
  echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/json.sh\` on $(nproc) × \
$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), Linux $(uname -r); \
load average at the end: $(cut -d' ' -f1-3 /proc/loadavg). Medians of $rounds runs."
  echo
  echo "| answer | \`quillset -j 17\` | \`quillset --json -j 17\` | JSON ÷ text | goal | verdict |"
  echo "|---|---|---|---|---|---|"
  while IFS=$'\t' read -r kind count text json; do
    ratio=$(awk -v j="$json" -v t="$text" 'BEGIN { printf "%.2f", (t > 0 ? j / t : 0) }')
    if [ "$kind $count" = "names 200000" ]; then
      goal="≤ 2"
      verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 2 ? "met" : "**missed**") }')
    else
      goal="—" verdict="—"
    fi
    case $kind in
      names) what="$count attributes, distinct names" ;;
      *) what="a collection of $count members" ;;
    esac
    printf '| %s | %s s | %s s | %s | %s | %s |\n' "$what" "$text" "$json" "$ratio" "$goal" \
      "$verdict"
  done <"$rows"
} >"$work/summary.md"
cat "$work/summary.md"

if [ "$to_docs" = 1 ]; then
  "$here/docs-block.sh" json.sh "$work/summary.md"
  echo "== written to docs/benchmarks.md"
fi
