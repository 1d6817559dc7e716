#!/usr/bin/env bash
# Puts a file between the two markers of docs/benchmarks.md that belong to
# one benchmark script, in place of what stood there.
# Usage: bench/docs-block.sh SCRIPT-NAME BLOCK-FILE   (e.g. run.sh summary.md)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
name=$1 block=$2
docs=$top/docs/benchmarks.md
begin="<!-- begin: written by bench/$name --docs -->"
end="<!-- end: written by bench/$name --docs -->"
if [ "$(grep -cxF -e "$begin" -e "$end" "$docs")" != 2 ]; then
  echo "$name: $docs lacks the markers of its figures block" >&2
  exit 1
fi
written=$(mktemp)
trap 'rm -f "$written"' EXIT
awk -v begin="$begin" -v end="$end" -v block="$block" '
  $0 == begin { print; while ((getline line < block) > 0) print line; skip = 1; next }
  $0 == end { skip = 0 }
  !skip' "$docs" >"$written"
cp "$written" "$docs"
