#!/usr/bin/env bash
# The memory benchmark: peak resident memory and wall time of `sealprint -l`
# and `quillset -l` listing 1,000, 100,000 and 1,000,000 held jobs on the
# simulated server (one run each), and facing the two most costly hostile
# answers at the real answer bound: the simulated server's endless answer
# (job groups without end) and an endless answer of the smallest attributes
# IPP allows (bench/hostile_answer.py --tiny).
#
#   bench/memory.sh [--build DIR] [--docs]
#
# Builds the programs in Release in build-bench/ (or uses DIR), prints the
# table and the goals with their verdicts and, with --docs, writes them to
# the marked block of docs/benchmarks.md. About 5 minutes on a quiet 2-core
# machine, most of it for the simulated server to load a million jobs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=$top/build-bench
to_docs=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --docs) to_docs=1 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "memory.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

open_work
build_release sealprint/sealprint sealprint quillset simserver

stop_server() {
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
  server_pid=
  rm -f "$work/port"
}

rows=$work/rows.tsv
: >"$rows"
# One run of a program against the server: its peak RSS (KiB) and wall time.
measure() {
  local what=$1 program=$2 port=$3
  env -i PATH=/usr/bin:/bin HOME="$work" LC_ALL=C.UTF-8 CUPS_SERVER="127.0.0.1:$port" \
    CUPS_USER=operator /usr/bin/time -f '%M %e' -o "$work/time" \
    "$build/$program/$program" -l >/dev/null 2>"$work/err" || true
  read -r kib seconds < <(tail -n 1 "$work/time")
  printf '%s\t%s\t%s\t%s\t%s\n' "$what" "$program" "$kib" "$seconds" \
    "$(head -c 60 "$work/err" | tr '\n' ' ')" >>"$rows"
  printf '   %-28s %-10s %8s KiB %7s s\n' "$what" "$program" "$kib" "$seconds"
}

# Starts the server of the command given after $1, measures both programs
# against it under the name $1 and stops it.
measure_against() {
  local what=$1 program
  shift
  "$@" >"$work/server.log" 2>&1 &
  server_pid=$!
  wait_port_file "$work/port" "$server_pid" 300 ||
    { echo "memory.sh: the server did not start" >&2; exit 1; }
  for program in quillset sealprint; do
    measure "$what" "$program" "$(cat "$work/port")"
  done
  stop_server
}

for jobs in 1000 100000 1000000; do
  echo "== $jobs held jobs on the simulated server"
  write_scenario "$jobs" "$work/scenario.json"
  measure_against "listing of $jobs jobs" \
    "$build/simserver/simserver" --scenario "$work/scenario.json" --port-file "$work/port"
done

echo "== hostile answers at the answer bound"
printf '{"faults": [{"operation": "Get-Jobs", "action": "endless"}]}\n' >"$work/endless.json"
measure_against "endless answer" \
  "$build/simserver/simserver" --scenario "$work/endless.json" --port-file "$work/port"
measure_against "endless tiny attributes" python3 "$here/hostile_answer.py" --tiny "$work/port"

# -- summary ----------------------------------------------------------------

verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "met" : "**missed**") }'; }
{
  echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/memory.sh\` on $(nproc) × \
$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), Linux $(uname -r); \
load average at the end: $(cut -d' ' -f1-3 /proc/loadavg). One run each."
  echo
  echo "| what | program | peak RSS | wall time | goal | verdict | standard error |"
  echo "|---|---|---|---|---|---|---|"
  while IFS=$'\t' read -r what program kib seconds err; do
    case $what in
      "listing of 1000000 jobs") limit=$((256 * 1024)); goal="≤ 256 MiB" ;;
      endless*) limit=$((512 * 1024)); goal="≤ 512 MiB" ;;
      *) limit=; goal="—" ;;
    esac
    printf '| %s | `%s -l` | %s MiB | %s s | %s | %s | %s |\n' "$what" "$program" \
      "$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')" "$seconds" "$goal" \
      "$([ -n "$limit" ] && verdict "$kib" "$limit" || echo "—")" "${err:-—}"
  done <"$rows"
} >"$work/summary.md"
cat "$work/summary.md"

if [ "$to_docs" = 1 ]; then
  "$top/bench/docs-block.sh" memory.sh "$work/summary.md"
fi
