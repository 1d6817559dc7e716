#!/usr/bin/env bash
# The listing benchmark: `sealprint -l` and `quillset -l` side by side with
# `lpstat -o` and getjobs_floor (the least a libcups client does: through
# cupsDoRequest, and with the block reader and the time-out of both
# programs), against the simulated server with 1,000, 10,000 and 100,000 held
# jobs and against a sandboxed Debian cupsd with 1,000 and 10,000; and the
# start-up of both programs beside a client that only loads libcups and, for
# sealprint, a Qt floor (qt_floor.cpp: Qt 5 Core and libcups, the
# application object, its identity and two translators). Then the same
# clients against servers that keep a history of finished jobs: cupsd with
# 1,000 held jobs after 10,000 cancelled ones, and the simulated server with
# 100,000 held and 100,000 finished; there the server's own CPU per listing is
# measured as well.
#
#   bench/run.sh [--out DIR] [--quick] [--no-cupsd] [--no-callgrind]
#                [--only-history] [--docs]
#
# The commands run interleaved (A B C ... A B C ...), so that a busy machine
# slows every command of a round alike; ratios are medians of the ratios
# within a round. Results: DIR/results.tsv (every run), DIR/summary.md (the
# tables and the goals), DIR/benchmarks.svg (wall time and peak memory
# against N). --docs copies the last two to docs/ and writes the overview and
# the goals into the marked block of docs/benchmarks.md. Needs root for
# cupsd (skipped otherwise).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=$top/build-bench
out=$build/bench
quick=0
with_cupsd=1
with_callgrind=1
to_docs=0
only_history=0
invocation="$*"

while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift ;;
    --quick) quick=1 ;;
    --no-cupsd) with_cupsd=0 ;;
    --no-callgrind) with_callgrind=0 ;;
    --docs) to_docs=1 ;;
    --only-history) only_history=1 ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

for tool in cmake cc c++ pkg-config cups-config lpstat ipptool awk bash /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
if [ "$with_callgrind" = 1 ] && ! command -v valgrind >/dev/null; then
  echo "run.sh: valgrind is missing (scripts/install-deps.sh)" >&2; exit 1
fi
if [ "$with_cupsd" = 1 ] && { [ "$(id -u)" -ne 0 ] || [ ! -x /usr/sbin/cupsd ]; }; then
  echo "run.sh: cupsd needs root and cups-daemon; measuring the simulated server only" >&2
  with_cupsd=0
fi

# Rounds per size: enough for a stable median, few enough for ~20 minutes.
rounds_for() {
  if [ "$quick" = 1 ]; then echo 3; return; fi
  case $1 in
    1000) echo 15 ;;
    10000) echo 7 ;;
    *) echo 3 ;;
  esac
}

# Start-up: each round runs every command in a batch; a round's figure is the
# median of its batch, so one slow run on a shared machine weighs little.
startup_rounds=25
startup_batch=10
if [ "$quick" = 1 ]; then
  startup_rounds=5
  startup_batch=5
fi

mkdir -p "$out"
work=$(mktemp -d /tmp/sealprint-bench.XXXXXX)
chmod 755 "$work"
results=$out/results.tsv
printf 'server\tjobs\tcommand\tround\twall_s\tcpu_s\trss_kib\tserver_cpu_s\n' >"$results"
callgrind=$out/callgrind.tsv
printf 'server\tjobs\tcommand\tinstructions\n' >"$callgrind"

sim_pid=
cupsd_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -- build ------------------------------------------------------------------

echo "== building (Release) in $build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$build" --target sealprint quillset simserver -j2 >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; exit 1; }
mkdir -p "$build/bench"
floor=$build/bench/getjobs_floor
# shellcheck disable=SC2046
cc -O2 -Wall -Wextra -o "$floor" "$here/getjobs_floor.c" $(cups-config --cflags --libs)
qt_floor=$build/bench/qt_floor
# shellcheck disable=SC2046
c++ -std=c++17 -O2 -fPIC -Wall -Wextra -o "$qt_floor" "$here/qt_floor.cpp" \
  $(pkg-config --cflags --libs Qt5Core) $(cups-config --cflags --libs)

sealprint=$build/sealprint/sealprint
quillset=$build/quillset/quillset

# The clients of one measurement, by label. Each reads what it lists from
# CUPS_SERVER and CUPS_USER and writes it to /dev/null, in a UTF-8 locale as
# an operator's terminal has.
labels=(sealprint quillset lpstat floor-t-stream floor floor-t floor-1piece floor-t-1piece)
startup_labels=(sealprint-version sealprint-help quillset-version quillset-help floor-startup qt-floor)
command_of() {
  case $1 in
    sealprint) echo "$sealprint -l" ;;
    quillset) echo "$quillset -l" ;;
    lpstat) echo "lpstat -o" ;;
    floor-t-stream) echo "$floor -t -s" ;;
    floor) echo "$floor" ;;
    floor-t) echo "$floor -t" ;;
    floor-1piece) echo "$floor -b" ;;
    floor-t-1piece) echo "$floor -t -b" ;;
    sealprint-version) echo "$sealprint --version" ;;
    sealprint-help) echo "$sealprint -h" ;;
    quillset-version) echo "$quillset --version" ;;
    quillset-help) echo "$quillset -h" ;;
    floor-startup) echo "$floor -n" ;;
    qt-floor) echo "$qt_floor" ;;
  esac
}

client_env() {
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home" LC_ALL=C.UTF-8 \
    CUPS_SERVER="127.0.0.1:$1" CUPS_USER=bench "${@:2}"
}
mkdir -p "$work/home"

failed() {
  echo "run.sh: $1 failed $2:" >&2
  cat "$work/stderr" >&2
  exit 1
}

# The CPU ticks (user + system) the server process has used so far.
server_pid=
server_ticks() {
  [ -n "$server_pid" ] || { echo 0; return; }
  awk '{ print $14 + $15 }' "/proc/$server_pid/stat"
}
ticks_per_second=$(getconf CLK_TCK)

# One run: wall, CPU (user + system) and peak RSS of the client process, and
# the CPU the server spent meanwhile.
measure_once() {
  local server=$1 jobs=$2 port=$3 label=$4 round=$5 times rss status=0 before after
  local -a cmd
  read -r -a cmd <<<"$(command_of "$label")"
  TIMEFORMAT='%3R %3U %3S'
  before=$(server_ticks)
  { time client_env "$port" /usr/bin/time -f '%M' -o "$work/rss" "${cmd[@]}" \
      >/dev/null 2>"$work/stderr"; } 2>"$work/times" || status=$?
  after=$(server_ticks)
  [ "$status" -eq 0 ] || failed "$label" "against $server with $jobs jobs"
  times=$(tail -1 "$work/times")
  rss=$(tail -1 "$work/rss")
  awk -v s="$server" -v n="$jobs" -v l="$label" -v r="$round" -v rss="$rss" -v t="$times" \
    -v sc="$(((after - before)))" -v hz="$ticks_per_second" \
    'BEGIN { split(t, f, " "); printf "%s\t%s\t%s\t%s\t%.3f\t%.3f\t%s\t%.3f\n", s, n, l, r, f[1], f[2] + f[3], rss, sc / hz }' \
    >>"$results"
}

measure_round_robin() {
  local server=$1 jobs=$2 port=$3 rounds=$4 round label
  shift 4
  for ((round = 1; round <= rounds; round++)); do
    for label in "$@"; do
      measure_once "$server" "$jobs" "$port" "$label" "$round"
    done
  done
}

# Start-up, no server asked: per round, the peak RSS of one run, then a batch
# timed run by run inside one shell (wall in microseconds from
# EPOCHREALTIME) and as a whole (CPU of the batch).
measure_startup() {
  local port=$1 round label times rss wall status
  local -a cmd
  for ((round = 1; round <= startup_rounds; round++)); do
    for label in "${startup_labels[@]}"; do
      read -r -a cmd <<<"$(command_of "$label")"
      client_env "$port" /usr/bin/time -f '%M' -o "$work/rss" "${cmd[@]}" \
        >/dev/null 2>"$work/stderr" || failed "$label" "at start-up"
      rss=$(tail -1 "$work/rss")
      status=0
      TIMEFORMAT='%3R %3U %3S'
      # shellcheck disable=SC2016
      { time client_env "$port" bash -c '
          for ((i = 0; i < $0; i++)); do
            start=$EPOCHREALTIME
            "$@" >/dev/null || exit
            end=$EPOCHREALTIME
            echo $((${end/./} - ${start/./}))
          done' "$startup_batch" "${cmd[@]}" >"$work/batch" 2>"$work/stderr"; } \
        2>"$work/times" || status=$?
      [ "$status" -eq 0 ] || failed "$label" "at start-up"
      times=$(tail -1 "$work/times")
      wall=$(sort -n "$work/batch" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
      awk -v l="$label" -v r="$round" -v rss="$rss" -v t="$times" -v w="$wall" -v b="$startup_batch" \
        'BEGIN { split(t, f, " "); printf "startup\t0\t%s\t%s\t%.6f\t%.6f\t%s\n", l, r, w / 1e6, (f[2] + f[3]) / b, rss }' \
        >>"$results"
    done
  done
}

count_check() {
  # Every client must see the same held jobs before anything is timed.
  local port=$1 jobs=$2 seen
  seen=$(client_env "$port" "$floor")
  if [ "$seen" != "$jobs" ]; then
    echo "run.sh: the server holds $seen held jobs, expected $jobs" >&2
    exit 1
  fi
}

run_callgrind() {
  local server=$1 jobs=$2 port=$3 label ir
  local -a cmd
  [ "$with_callgrind" = 1 ] || return 0
  for label in "${labels[@]}"; do
    read -r -a cmd <<<"$(command_of "$label")"
    client_env "$port" valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
      "${cmd[@]}" >/dev/null 2>"$work/cg.log"
    ir=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/cg.out")
    printf '%s\t%s\t%s\t%s\n' "$server" "$jobs" "$label" "$ir" >>"$callgrind"
    rm -f "$work/cg.out"
  done
}

measure_server() {
  local server=$1 jobs=$2 port=$3
  echo "== $server, $jobs held jobs: $(rounds_for "$jobs") interleaved rounds"
  count_check "$port" "$jobs"
  measure_round_robin "$server" "$jobs" "$port" "$(rounds_for "$jobs")" "${labels[@]}"
  # Instructions are the client's own: one server is enough.
  if [ "$with_callgrind" = 1 ] && [ "$server" = simserver ] && [ "$jobs" -le 10000 ]; then
    echo "   callgrind"
    run_callgrind "$server" "$jobs" "$port"
  fi
}

# -- the simulated server ---------------------------------------------------

start_simserver() {
  local scenario=$1
  rm -f "$work/sim.port"
  "$build/simserver/simserver" --scenario "$scenario" --port-file "$work/sim.port" \
    >"$work/sim.log" 2>&1 &
  sim_pid=$!
  server_pid=$sim_pid
  wait_port_file "$work/sim.port" "$sim_pid" 60 ||
    { echo "run.sh: simserver did not start" >&2; cat "$work/sim.log" >&2; exit 1; }
}

stop_simserver() {
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true
  sim_pid=
  server_pid=
}

# The clients against a server with a history: the listings and lpstat only.
history_labels=(sealprint quillset lpstat)
measure_history() {
  local server=$1 jobs=$2 port=$3 rounds
  rounds=$(rounds_for "$jobs")
  [ "$jobs" -ge 100000 ] && [ "$quick" = 0 ] && rounds=5
  echo "== $server, $jobs held jobs: $rounds interleaved rounds"
  count_check "$port" "$jobs"
  measure_round_robin "$server" "$jobs" "$port" "$rounds" "${history_labels[@]}"
}

for jobs in 1000 10000 100000; do
  [ "$only_history" = 1 ] && break
  write_scenario "$jobs" "$work/scenario.json"
  start_simserver "$work/scenario.json"
  measure_server simserver "$jobs" "$(cat "$work/sim.port")"
  if [ "$jobs" = 1000 ]; then
    echo "== start-up: --version and -h, $startup_rounds rounds of $startup_batch runs"
    measure_startup "$(cat "$work/sim.port")"
  fi
  stop_simserver
done

echo "== the simulated server with 100,000 finished jobs before 100,000 held"
write_scenario 100000 "$work/scenario.json" 100000
start_simserver "$work/scenario.json"
measure_history simserver+history 100000 "$(cat "$work/sim.port")"
stop_simserver

# -- Debian's cupsd ---------------------------------------------------------

# cupsd as the tests configure it (bench/lib.sh), with quiet logs; its
# server time is measured as the simulated server's.
start_quiet_cupsd() {
  start_cupsd 'AccessLogLevel config'
  server_pid=$cupsd_pid
}

# Cancels the jobs numbered $1 to $2, which the scheduler keeps in its
# history (Cancel-Job without purge-job, as their owner), one ipptool run.
cancel_cupsd() {
  local from=$1 to=$2 i test=$work/cancel.test
  : >"$test"
  for ((i = from; i <= to; i++)); do
    printf '{\n OPERATION Cancel-Job\n GROUP operation-attributes-tag\n ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n ATTR uri job-uri ipp://127.0.0.1:%s/jobs/%d\n ATTR name requesting-user-name "bench"\n STATUS successful-ok\n}\n' \
      "$cupsd_port" "$i" >>"$test"
  done
  client_env "$cupsd_port" ipptool -q -T 60 "ipp://127.0.0.1:$cupsd_port/" "$test"
}

stop_cupsd() {
  kill "$cupsd_pid"; wait "$cupsd_pid" 2>/dev/null || true
  cupsd_pid=
  server_pid=
  rm -rf "$work/cupsd"
}

if [ "$with_cupsd" = 1 ] && [ "$only_history" = 0 ]; then
  start_quiet_cupsd
  filled=0
  for jobs in 1000 10000; do
    echo "== filling cupsd to $jobs held jobs"
    start=$SECONDS
    fill_cupsd $((filled + 1)) "$jobs"
    filled=$jobs
    echo "   filled in $((SECONDS - start)) s"
    printf 'cupsd\t%s\tfill\t0\t%s\t0\t0\n' "$jobs" "$((SECONDS - start))" >>"$results"
    measure_server cupsd "$jobs" "$cupsd_port"
  done
  stop_cupsd
fi
if [ "$with_cupsd" = 1 ]; then
  start_quiet_cupsd
  echo "== cupsd: 10,000 jobs cancelled into its history, then 1,000 held"
  start=$SECONDS
  fill_cupsd 1 10000
  cancel_cupsd 1 10000
  fill_cupsd 10001 11000
  echo "   filled in $((SECONDS - start)) s"
  # cupsd writes its job files and cache a while after such a change: the
  # listings are measured once it is idle (at most 2 minutes' wait).
  idle_deadline=$((SECONDS + 120))
  while [ $SECONDS -lt $idle_deadline ]; do
    before=$(server_ticks); sleep 2; after=$(server_ticks)
    [ $((after - before)) -le 2 ] && break
  done
  printf 'cupsd+history\t1000\tfill\t0\t%s\t0\t0\t0\n' "$((SECONDS - start))" >>"$results"
  measure_history cupsd+history 1000 "$cupsd_port"
  stop_cupsd
fi

# -- summary ----------------------------------------------------------------

about_run="Run of $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/run.sh${invocation:+ $invocation}\` in $(((SECONDS + 59) / 60)) min on $(nproc) × \
$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), \
$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), \
Linux $(uname -r), $(. /etc/os-release && echo "$PRETTY_NAME"); \
$(dpkg-query -W -f='${Package} ${Version}, ' libcups2 cups-daemon cups-client libqt5core5a valgrind 2>/dev/null)\
$(cc --version | head -1). Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
{
  echo "$about_run"
  echo
  "$here/summarize.sh" "$results" "$callgrind"
} >"$out/summary.md"
{
  echo "$about_run"
  echo
  "$here/summarize.sh" --headline "$results" "$callgrind"
} >"$out/headline.md"
cat "$out/summary.md"
# The plot is of the held jobs without a history.
if command -v gnuplot >/dev/null && [ "$only_history" = 0 ]; then
  "$here/plot.sh" "$results" "$out/benchmarks.svg"
fi
if [ "$to_docs" = 1 ]; then
  # The block between the two markers of docs/benchmarks.md is the script's.
  "$here/docs-block.sh" run.sh "$out/headline.md"
  cp "$out/summary.md" "$top/docs/benchmark-figures.md"
  [ -f "$out/benchmarks.svg" ] && cp "$out/benchmarks.svg" "$top/docs/benchmarks.svg"
fi
