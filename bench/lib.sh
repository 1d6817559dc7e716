# shellcheck shell=bash
# What the benchmark scripts share; sourced, not run.

# A fresh work folder in `work`, removed at exit together with the server
# whose process id the script keeps in `server_pid`.
open_work() {
  work=$(mktemp -d "${1:-/tmp/bench.XXXXXX}")
  server_pid=
  trap close_work EXIT
}
close_work() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}

# Builds the targets $2... in Release in `build`, unless `build` is a folder
# given by the caller that holds $1 already. Needs `top` and `work`.
build_release() {
  local probe=$1
  shift
  if [ ! -x "$build/$probe" ] || [ "$build" = "$top/build-bench" ]; then
    echo "== building (Release) in $build"
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" 2>&1 ||
      { cat "$work/cmake.log" >&2; exit 1; }
    cmake --build "$build" --target "$@" -j2 >"$work/build.log" 2>&1 ||
      { tail -40 "$work/build.log" >&2; exit 1; }
  fi
}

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

# A sandboxed Debian cupsd on a loopback port: the configuration of the
# end-to-end tests (tests/e2e/cupsd), with what a large queue needs (no job
# limit, quiet error log) and the lines of $1 after it. Needs root, and
# from the caller: `top`, `work` and `client_env PORT COMMAND...`. Sets
# cupsd_pid, cupsd_port and cupsd_root.
start_cupsd() {
  local extra=${1:-} root=$work/cupsd port deadline name me
  me=$(basename "$0")
  port=$(awk 'BEGIN { srand(); print 20000 + int(rand() * 20000) }')
  mkdir -p "$root"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,home,files}
  chmod 755 "$root" "$root/etc" "$root/etc/ppd" "$root/state" "$root/log" "$root/files"
  chmod 700 "$root/etc/ssl" "$root/home"
  chmod 710 "$root/spool"; chmod 1770 "$root/spool/tmp"; chmod 770 "$root/cache"
  chgrp -R lp "$root"
  for name in cupsd.conf cups-files.conf printers.conf; do
    sed -e "s|@ROOT@|$root|g; s|@ETC@|$root/etc|g; s|@SPOOL@|$root/spool|g" \
        -e "s|@LOGS@|$root/log|g; s|@PORT@|$port|g; s|@USER@|lp|g; s|@GROUP@|lp|g" \
        -e "s|@SYSTEM_GROUP@|lpadmin|g; s|@QUEUE@|office|g; s|@ENCRYPTION@|IfRequested|g; s|@LOGLEVEL@|warn|g" \
        -e "s|@PRESERVE_JOB_FILES@|No|g" \
        "$top/tests/e2e/cupsd/$name.in" >"$root/etc/$name"
  done
  printf 'LogLevel warn\nMaxJobs 0\nMaxJobsPerUser 0\nMaxJobsPerPrinter 0\n%s\n' "$extra" \
    >>"$root/etc/cupsd.conf"
  chmod 600 "$root/etc/printers.conf"
  chmod 640 "$root/etc/cupsd.conf" "$root/etc/cups-files.conf"
  /usr/sbin/cupsd -f -c "$root/etc/cupsd.conf" -s "$root/etc/cups-files.conf" \
    >"$root/log/stderr" 2>&1 &
  cupsd_pid=$!
  cupsd_port=$port
  cupsd_root=$root
  deadline=$((SECONDS + 30))
  until client_env "$port" lpstat -p office >/dev/null 2>&1; do
    if ! kill -0 "$cupsd_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      echo "$me: cupsd did not start" >&2; cat "$root/log/stderr" "$root/log/error_log" >&2; exit 1
    fi
    sleep 0.1
  done
}

# Held jobs $1 to $2 in the cupsd of start_cupsd by Print-Job with
# job-hold-until=indefinite, one ipptool run per batch; every other job
# carries a label, as on the simulated server.
fill_cupsd() {
  local from=$1 to=$2 i test=$work/fill.test
  printf 'report\n' >"$work/document.txt"
  : >"$test"
  for ((i = from; i <= to; i++)); do
    {
      printf '{\n OPERATION Print-Job\n GROUP operation-attributes-tag\n'
      printf ' ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n'
      printf ' ATTR uri printer-uri $uri\n ATTR name requesting-user-name "bench"\n'
      printf ' ATTR name job-name "report-%d.odt"\n ATTR mimeMediaType document-format text/plain\n' "$i"
      printf ' GROUP job-attributes-tag\n ATTR keyword job-hold-until indefinite\n'
      if ((i % 2)); then printf ' ATTR textWithLanguage mac-job-mac "SECRET:1"\n'; fi
      printf ' FILE $filename\n STATUS successful-ok\n}\n'
    } >>"$test"
  done
  client_env "$cupsd_port" ipptool -q -T 60 -f "$work/document.txt" \
    "ipp://127.0.0.1:$cupsd_port/printers/office" "$test"
}
