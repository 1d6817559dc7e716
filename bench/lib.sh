# shellcheck shell=bash
# What the benchmark scripts share; sourced, not run.

# Writes a scenario of $1 held jobs to $2: half of them carry a label and
# wait to be marked, half wait to be printed. With $3, a history of that many
# finished jobs comes first, numbered before the held ones.
write_scenario() {
  awk -v n="$1" -v h="${3:-0}" 'BEGIN {
    if (h > 0) printf "{\"history\": {\"jobs\": %d}, \"jobs\": [", h
    else printf "{\"jobs\": ["
    for (i = h + 1; i <= h + n; i++) {
      label = (i % 2) ? ", \"mac-job-mac\": \"SECRET:1\"" : ""
      printf "%s{\"id\": %d, \"name\": \"report-%d.odt\", \"owner\": \"bench\", \"job-k-octets\": %d, \"state\": 4, \"copies\": 1%s}", \
        (i > h + 1 ? "," : ""), i, i, 1 + i % 300, label
    }
    print "]}"
  }' >"$2"
}

# Waits until the server with process id $2 has written its port to the file
# $1; fails if the server ends first or $3 seconds pass.
wait_port_file() {
  local file=$1 pid=$2 deadline=$((SECONDS + $3))
  until [ -s "$file" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      return 1
    fi
    sleep 0.1
  done
}
