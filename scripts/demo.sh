#!/usr/bin/env bash
# Builds the programs and runs them against the simulated print server with
# its demo jobs. Installs what is missing first (as root).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/install-deps.sh"

build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$build/simserver/simserver" --demo --port 0 --port-file "$work/port" \
  --log "$work/requests.log" --state "$work/state.json" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "demo: the simulated server did not start" >&2; exit 1; }
port=$(cat "$work/port")
export CUPS_SERVER="127.0.0.1:$port"
# The demo's operator, an administrator of the server: others would see
# "<hidden>" for the names and owners of jobs not their own.
export CUPS_USER=operator
echo "Simulated print server on $CUPS_SERVER"
echo

echo "\$ lpstat -h $CUPS_SERVER -o"
lpstat -h "$CUPS_SERVER" -o

echo
echo "\$ sealprint -l"
"$build/sealprint/sealprint" -l

# The console that stays open: a job submitted while it watches is announced
# without a key pressed. The commands come from a pipe, so that the demo
# needs no one at the keyboard: the console ends with the `q` at its end.
echo
echo "\$ sealprint -w      (a job is submitted 2 s in; q after 5 s)"
(sleep 2 && echo "report.pdf" | lp -h "$CUPS_SERVER" -d office -H hold -t report.pdf >/dev/null) &
submit_pid=$!
{ sleep 5; echo q; } | "$build/sealprint/sealprint" -w
wait "$submit_pid"

echo
echo "\$ quillset -l --watch      (a job is submitted 2 s in; interrupted after 5 s)"
"$build/quillset/quillset" -l --watch &
watch_pid=$!
(sleep 2 && echo "minutes.txt" | lp -h "$CUPS_SERVER" -d office -H hold -t minutes.txt >/dev/null)
sleep 3
kill -INT "$watch_pid"
wait "$watch_pid" || true

# The marking dialogue needs someone to answer it.
if [ -t 0 ]; then
  echo
  echo "\$ sealprint"
  "$build/sealprint/sealprint" || echo "(sealprint ended with status $?)"
fi
