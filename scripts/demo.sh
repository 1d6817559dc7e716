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

# The marking dialogue needs someone to answer it.
if [ -t 0 ]; then
  echo
  echo "\$ sealprint"
  "$build/sealprint/sealprint" || echo "(sealprint ended with status $?)"
fi
