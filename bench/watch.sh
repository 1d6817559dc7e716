#!/usr/bin/env bash
# The watching console's benchmark: `sealprint -w` (on a pseudo-terminal)
# and `quillset -l --watch` (through a pipe), measured from outside by
# bench/watch_probe.py:
# - from a job's creation (the start of `lp -H hold`) to its line on the
#   console's output, on the simulated server with 100,000 held jobs and on
#   a sandboxed cupsd with 1,000 (10 jobs each);
# - what an idle console costs the server per minute (requests from the
#   simulated server's request log, bytes from the kernel's count of the
#   console's connections, `ss -ti`) at 1,000 and 100,000 held jobs, and
#   its CPU time, scaled to an hour, beside that of notify_floor.c (the
#   least a libcups client does to ask the same once a second) measured in
#   the same window;
# - its peak memory after a run of events (Release-Job and Hold-Job on one
#   job of 1,000 held jobs) beside the listing's peak at 1,000 jobs;
# - 10, 50 and 100 idle `quillset -l --watch` on one cupsd with 1,000 held
#   jobs: cupsd's CPU time, and the requests and bytes that reached it (the
#   kernel's count of its connections to the consoles).
#
#   bench/watch.sh [--build DIR] [--long] [--docs]
#
# By default the idle window is 2 minutes, the run of events 6,000 events
# and each cupsd window 30 s: about 12 minutes on a quiet 2-core machine.
# --long takes 10 minutes of idleness, 100,000 events (the console is asked
# once a second and the server keeps 100 events, so they come at 60 a
# second: half an hour) and 60 s windows. --docs writes the table to the
# marked block of docs/benchmarks.md. cupsd needs root (skipped otherwise).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=$top/build-bench
to_docs=0
idle_seconds=120
events=6000
scale_seconds=30
samples=10
invocation="$*"
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --long) idle_seconds=600 events=100000 scale_seconds=60 ;;
    --docs) to_docs=1 ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) echo "watch.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

for tool in cmake lp ipptool python3 awk /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "watch.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
with_cupsd=1
if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/sbin/cupsd ]; then
  echo "watch.sh: cupsd needs root and cups-daemon; measuring the simulated server only" >&2
  with_cupsd=0
fi

work=$(mktemp -d /tmp/watch-bench.XXXXXX)
chmod 755 "$work"
mkdir -p "$work/home"
server_pids=()
console_pids=()
cupsd_pid=
cleanup() {
  local pid
  for pid in "${console_pids[@]}" "${server_pids[@]}" $cupsd_pid; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

build_release sealprint/sealprint sealprint quillset simserver
mkdir -p "$build/bench"
notify_floor=$build/bench/notify_floor
# shellcheck disable=SC2046
cc -O2 -Wall -Wextra -o "$notify_floor" "$here/notify_floor.c" $(cups-config --cflags --libs)

client_env() {
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home" LC_ALL=C.UTF-8 \
    CUPS_SERVER="127.0.0.1:$1" CUPS_USER=bench "${@:2}"
}

probe() {
  local mode=$1 program=$2 port=$3 binary=$build/$2/$2
  [ "$program" = notify_floor ] && binary=$notify_floor
  python3 "$here/watch_probe.py" "$mode" --program "$program" \
    --binary "$binary" --server "127.0.0.1:$port" "${@:4}"
}

# Starts the simulated server with $1 held jobs, logging to $work/sim-$1.log;
# its port in $work/sim-$1.port.
start_simserver() {
  write_scenario "$1" "$work/scenario-$1.json"
  "$build/simserver/simserver" --scenario "$work/scenario-$1.json" \
    --port-file "$work/sim-$1.port" --log "$work/sim-$1.log" >"$work/sim-$1.out" 2>&1 &
  server_pids+=($!)
  wait_port_file "$work/sim-$1.port" "$!" 300 ||
    { echo "watch.sh: simserver did not start" >&2; cat "$work/sim-$1.out" >&2; exit 1; }
}

rows=$work/rows.tsv # figure, where, console, measured, goal, verdict
: >"$rows"
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" | tee -a "$rows" | tr '\t' '|'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "met" : "**missed**") }'; }

# Latency: median and largest of the samples; the goal holds for every job.
measure_latency() {
  local where=$1 port=$2 program median largest
  for program in sealprint quillset; do
    probe latency "$program" "$port" --user bench --samples "$samples" >"$work/latency" ||
      { echo "watch.sh: latency of $program on $where failed" >&2; exit 1; }
    median=$(sort -n "$work/latency" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    largest=$(sort -n "$work/latency" | tail -n 1)
    row "job created → its line on the console (median, largest of $samples)" "$where" \
      "$program" "$median s, $largest s" "≤ 1.5 s" "$(verdict "$largest" 1.5)"
  done
}

# -- the simulated server -----------------------------------------------------

echo "== the simulated server with 1,000 and 100,000 held jobs"
start_simserver 1000
start_simserver 100000
echo "== latency, simulated server, 100,000 held jobs"
measure_latency "simserver, 100,000 held jobs" "$(cat "$work/sim-100000.port")"

echo "== four idle consoles and two floors for $idle_seconds s"
idle_pids=()
for jobs in 1000 100000; do
  for program in sealprint quillset notify_floor; do
    probe idle "$program" "$(cat "$work/sim-$jobs.port")" --user "idle-$program" \
      --seconds "$idle_seconds" --log "$work/sim-$jobs.log" >"$work/idle-$jobs-$program" &
    idle_pids+=($!)
  done
done
for pid in "${idle_pids[@]}"; do
  wait "$pid" || { echo "watch.sh: an idle console failed" >&2; exit 1; }
done
for program in sealprint quillset notify_floor; do
  for jobs in 1000 100000; do
    read -r cpu received sent requests <"$work/idle-$jobs-$program"
    where="simserver, $([ "$jobs" = 1000 ] && echo 1,000 || echo 100,000) held jobs"
    per_hour=$(awk -v c="$cpu" -v s="$idle_seconds" 'BEGIN { printf "%.2f", c * 3600 / s }')
    if [ "$program" = notify_floor ]; then
      row "idle: CPU time per hour (measured over $idle_seconds s, in the consoles' window)" \
        "$where" "$program" "$per_hour s" "—" "—"
      continue
    fi
    per_minute=$(awk -v n="$requests" -v s="$idle_seconds" 'BEGIN { printf "%.1f", n * 60 / s }')
    row "idle: requests per minute (bytes sent, received per minute)" "$where" "$program" \
      "$per_minute ($(awk -v w="$sent" -v r="$received" -v s="$idle_seconds" \
        'BEGIN { printf "%.1f KiB, %.1f KiB", w * 60 / s / 1024, r * 60 / s / 1024 }'))" \
      "≤ 60, the same at both sizes" "$(verdict "$per_minute" 60)"
    row "idle: CPU time per hour (measured over $idle_seconds s)" "$where" "$program" \
      "$per_hour s" "≤ 1 s" "$(verdict "$per_hour" 1)"
  done
done
kill "${server_pids[1]}"; wait "${server_pids[1]}" 2>/dev/null || true
server_pids=("${server_pids[0]}")

echo "== $events events, simulated server with 1,000 held jobs"
port=$(cat "$work/sim-1000.port")
for program in sealprint quillset; do
  client_env "$port" /usr/bin/time -f '%M' -o "$work/listing-rss" "$build/$program/$program" -l \
    >/dev/null 2>&1 || { echo "watch.sh: $program -l failed" >&2; exit 1; }
  listing=$(tail -n 1 "$work/listing-rss")
  probe events "$program" "$port" --user bench --events "$events" --job 1 >"$work/events" ||
    { echo "watch.sh: the events for $program failed" >&2; exit 1; }
  read -r made peak <"$work/events"
  row "peak memory after $made events (listing's peak at 1,000 jobs)" \
    "simserver, 1,000 held jobs" "$program" \
    "$(awk -v p="$peak" -v l="$listing" 'BEGIN { printf "%.1f MiB (%.1f MiB)", p / 1024, l / 1024 }')" \
    "≤ listing + 10 MiB" "$(verdict "$peak" $((listing + 10240)))"
done

# -- cupsd ----------------------------------------------------------------------

cpu_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The data segments and bytes that reached cupsd on its established
# connections, summed: each request of an idle console is one segment, its
# HTTP header and IPP message sent together.
cupsd_received() {
  ss -tiH state established "( sport = :$cupsd_port )" |
    awk '{ for (i = 1; i <= NF; i++) { split($i, kv, ":")
             if (kv[1] == "data_segs_in") segs += kv[2]; if (kv[1] == "bytes_received") bytes += kv[2] } }
         END { printf "%d %d\n", segs, bytes }'
}

if [ "$with_cupsd" = 1 ]; then
  kill "${server_pids[0]}"; wait "${server_pids[0]}" 2>/dev/null || true
  server_pids=()
  # A site with a hundred consoles raises cupsd's client and subscription
  # limits (100 of each by default), and logs as cupsd does by default: not
  # every request, as the tests' configuration does, but the actions.
  start_cupsd $'MaxClients 500\nMaxSubscriptions 0\nAccessLogLevel actions'
  echo "== filling cupsd to 1,000 held jobs"
  fill_cupsd 1 1000
  echo "== latency, cupsd, 1,000 held jobs"
  measure_latency "cupsd, 1,000 held jobs" "$cupsd_port"
  ticks=$(getconf CLK_TCK)
  # The consoles ask as a user the system knows, as a site's operators are:
  # cupsd looks the requesting user up at every request, and a name it
  # cannot find costs it the whole search of its name services each time.
  operator="lp"
  for consoles in 10 50 100; do
    echo "== $consoles idle consoles on cupsd for $scale_seconds s"
    console_pids=()
    for ((i = 0; i < consoles; i++)); do
      # Not through client_env: $! must be the console itself, which ends
      # on SIGTERM after cancelling its subscription.
      env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home" LC_ALL=C.UTF-8 \
        CUPS_SERVER="127.0.0.1:$cupsd_port" CUPS_USER=$operator \
        "$build/quillset/quillset" -l --watch >/dev/null 2>&1 &
      console_pids+=($!)
    done
    # Each console reads the 1,000 held jobs first, which costs cupsd far
    # more than the idle polls: the window begins once those listings are
    # served, when cupsd spends less than a fifth of a core (at most 5
    # minutes' wait).
    settle_deadline=$((SECONDS + 300))
    while [ $SECONDS -lt $settle_deadline ]; do
      before=$(cpu_of "$cupsd_pid"); sleep 2; after=$(cpu_of "$cupsd_pid")
      awk -v a="$after" -v b="$before" -v t="$ticks" 'BEGIN { exit !((a - b) / t / 2 < 0.2) }' &&
        break
    done
    read -r segs_before bytes_before < <(cupsd_received)
    before=$(cpu_of "$cupsd_pid")
    sleep "$scale_seconds"
    after=$(cpu_of "$cupsd_pid")
    read -r segs_after bytes_after < <(cupsd_received)
    for pid in "${console_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${console_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    console_pids=()
    share=$(awk -v a="$after" -v b="$before" -v t="$ticks" -v s="$scale_seconds" \
      'BEGIN { printf "%.2f", (a - b) / t / s * 100 }')
    requests=$(awk -v n="$((segs_after - segs_before))" -v k="$consoles" -v s="$scale_seconds" \
      'BEGIN { printf "%.1f", n / k * 60 / s }')
    bytes=$(awk -v n="$((bytes_after - bytes_before))" -v k="$consoles" -v s="$scale_seconds" \
      'BEGIN { printf "%.1f", n / k * 60 / s / 1024 }')
    row "$consoles idle consoles: cupsd's CPU, one core = 100 % (per console per minute: requests, KiB that reached cupsd)" \
      "cupsd, 1,000 held jobs" "quillset" "$share % ($requests, $bytes KiB)" \
      "$([ "$consoles" = 100 ] && echo "≤ 5 %" || echo "—")" \
      "$([ "$consoles" = 100 ] && verdict "$share" 5 || echo "—")"
  done
fi

# -- summary ----------------------------------------------------------------------

{
  echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/watch.sh${invocation:+ $invocation}\` in \
$(((SECONDS + 59) / 60)) min on $(nproc) × $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), \
Linux $(uname -r); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
  echo "| figure | server | console | measured | goal | verdict |"
  echo "|---|---|---|---|---|---|"
  while IFS=$'\t' read -r figure where program measured goal result; do
    printf '| %s | %s | `%s` | %s | %s | %s |\n' "$figure" "$where" \
      "$(case $program in sealprint) echo "sealprint -w" ;; quillset) echo "quillset -l --watch" ;;
           *) echo "$program" ;; esac)" \
      "$measured" "$goal" "$result"
  done <"$rows"
  echo
  echo "Goals met: $(grep -c $'\tmet$' "$rows") of $(grep -c -e $'\tmet$' -e $'\t\*\*missed\*\*$' "$rows")."
} >"$work/summary.md"
cat "$work/summary.md"

if [ "$to_docs" = 1 ]; then
  "$here/docs-block.sh" watch.sh "$work/summary.md"
  echo "== written to docs/benchmarks.md"
fi
