#!/usr/bin/env bash
# Turns the runs of bench/run.sh into Markdown tables: medians per command,
# ratios of paired runs, memory per job, growth with N, start-up, and the
# goals with their verdicts.
#   bench/summarize.sh [--headline] results.tsv callgrind.tsv
# --headline prints only the overview and the goals (the block that
# run.sh --docs writes into docs/benchmarks.md).
set -euo pipefail
part=all
if [ "${1:-}" = --headline ]; then
  part=headline
  shift
fi
results=$1
callgrind=$2

awk -F'\t' -v cgfile="$callgrind" -v part="$part" '
function median(list,    n, a, i, j, t) {
  n = split(list, a, " ")
  if (n == 0) return ""
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function add(key, value) { store[key] = (key in store) ? store[key] " " value : value }
function med(s, n, c, what) { return median(store[s SUBSEP n SUBSEP c SUBSEP what]) }
# Median over the rounds of the ratio of two commands measured in the same round.
function ratio(s, n, a, b, what) { return ratio_plus(s, n, a, b, 0, what) }
# The same against b plus a fixed extra time (seconds) in every round ("" if
# the extra is not known).
function ratio_plus(s, n, a, b, extra, what,    r, list, x, y) {
  if (extra == "") return ""
  list = ""
  for (r = 1; r <= rounds[s, n]; r++) {
    x = run[s, n, a, r, what]; y = run[s, n, b, r, what]
    if (x != "" && y != "" && y + extra > 0) list = list " " x / (y + extra)
  }
  return median(list)
}
# What Qt adds to a start-up: the Qt floor less the floor that loads libcups
# alone ("" without start-up figures).
function qt_startup(    q, f) {
  q = med("startup", 0, "qt-floor", "wall"); f = med("startup", 0, "floor-startup", "wall")
  return (q == "" || f == "") ? "" : q - f
}
# Peak RSS growth in KiB per held job between two sizes ("" if not measured).
function growth(s, a, b, c,    x, y) {
  x = med(s, a, c, "rss"); y = med(s, b, c, "rss")
  return (x == "" || y == "") ? "" : (y - x) / (b - a)
}
function fmt_time(t) { return t == "" ? "–" : t >= 1 ? sprintf("%.2f s", t) : sprintf("%.0f ms", t * 1000) }
function fmt_ratio(x) { return x == "" ? "–" : sprintf("%.2f", x) }
function fmt_kib(x) { return x == "" ? "–" : sprintf("%.2f KiB", x) }
function fmt_jobs(n) { return n >= 1000 ? sprintf("%d,%03d", int(n / 1000), n % 1000) : n }
# Growth ratios only where the yardstick grew by a measurable amount.
function growth_ratio(x, y) { return (x == "" || y == "" || y < 0.05) ? "–" : sprintf("%.2f", x / y) }
# The CPU of the server over all rounds of a client, against that of lpstat ("" if
# lpstat cost it too little to measure).
function server_cpu_ratio(s, n, c) {
  return ((s, n, "lpstat") in scpu && scpu[s, n, "lpstat"] > 0) ? scpu[s, n, c] / scpu[s, n, "lpstat"] : ""
}
function history_table(    k, x, i, c) {
  print "| server | held jobs | client | wall | ÷ `lpstat -o` | peak RSS | server CPU per listing | ÷ `lpstat -o` |"
  print "|---|---:|---|---:|---:|---:|---:|---:|"
  for (k = 1; k <= 2; k++) {
    split(hsets[k], x, " ")
    if (rounds[x[1], x[2]] == "") continue
    for (i = 1; i <= 3; i++) {
      c = hcmds[i]
      printf "| %s | %s | %s | %s | %s | %.1f MiB | %s | %s |\n", x[1], fmt_jobs(x[2]), name[c],
        fmt_time(med(x[1], x[2], c, "wall")), fmt_ratio(ratio(x[1], x[2], c, "lpstat", "wall")),
        med(x[1], x[2], c, "rss") / 1024, fmt_time(scpu[x[1], x[2], c] / rounds[x[1], x[2]]),
        fmt_ratio(server_cpu_ratio(x[1], x[2], c))
    }
  }
}
function goal(text, where, value, limit, shown,    verdict) {
  ngoals++
  if (value == "") { verdict = "not measured"; unmeasured++ }
  else if (value <= limit) { verdict = "met"; met++ }
  else verdict = "**not met**"
  printf "| %s | %s | %s | %s |\n", text, where, value == "" ? "–" : shown, verdict
}
function goals(    v, s, i, j, p, n, c, x, sizes, from, to, limit, floor, floor_name) {
  print "| goal | where | measured | result |"
  print "|---|---|---:|---|"
  ngoals = met = unmeasured = 0
  for (i = 1; i <= 2; i++) {
    p = progs[i]
    split("cupsd 1000 0.8|cupsd 10000 0.8|simserver 10000 0.35|simserver 100000 0.35", sizes, "|")
    for (j = 1; j <= 4; j++) {
      split(sizes[j], x, " ")
      goal(sprintf("`%s -l` wall ≤ %s × `lpstat -o`", p, x[3]), x[1] ", " fmt_jobs(x[2]) " held jobs",
        ratio(x[1], x[2], p, "lpstat", "wall"), x[3], fmt_ratio(ratio(x[1], x[2], p, "lpstat", "wall")))
    }
  }
  for (i = 1; i <= 2; i++) {
    p = progs[i]
    split("simserver 1000|simserver 10000|simserver 100000|cupsd 1000|cupsd 10000", sizes, "|")
    for (j = 1; j <= 5; j++) {
      split(sizes[j], x, " ")
      # At 1,000 jobs start-up weighs most: sealprint starts Qt, the floor does not.
      if (p == "sealprint" && x[2] == 1000) {
        v = ratio_plus(x[1], x[2], p, "floor-t-stream", qt_startup(), "wall")
        goal("`sealprint -l` wall ≤ 1.15 × (block-reader floor + Qt start-up)",
          x[1] ", " fmt_jobs(x[2]) " held jobs", v, 1.15, fmt_ratio(v))
        continue
      }
      goal(sprintf("`%s -l` wall ≤ 1.15 × block-reader floor", p), x[1] ", " fmt_jobs(x[2]) " held jobs",
        ratio(x[1], x[2], p, "floor-t-stream", "wall"), 1.15,
        fmt_ratio(ratio(x[1], x[2], p, "floor-t-stream", "wall")))
    }
  }
  for (i = 1; i <= 2; i++) {
    p = progs[i]; limit = (p == "quillset") ? 1.0 : 1.6
    split("simserver 1000 10000|simserver 10000 100000|cupsd 1000 10000", sizes, "|")
    for (j = 1; j <= 3; j++) {
      split(sizes[j], x, " ")
      goal(sprintf("`%s -l` peak RSS growth ≤ %.1f KiB per held job", p, limit),
        x[1] ", " fmt_jobs(x[2]) " → " fmt_jobs(x[3]), growth(x[1], x[2], x[3], p), limit,
        fmt_kib(growth(x[1], x[2], x[3], p)))
    }
  }
  for (k = 1; k <= 2; k++) {
    split(hsets[k], x, " ")
    for (i = 1; i <= 2; i++) {
      p = progs[i]
      goal(sprintf("`%s -l` wall ≤ 0.8 × `lpstat -o`", p), x[1] ", " fmt_jobs(x[2]) " held jobs",
        ratio(x[1], x[2], p, "lpstat", "wall"), 0.8, fmt_ratio(ratio(x[1], x[2], p, "lpstat", "wall")))
      v = server_cpu_ratio(x[1], x[2], p)
      goal(sprintf("server CPU of `%s -l` ≤ that of `lpstat -o`", p), x[1] ", " fmt_jobs(x[2]) " held jobs",
        v, 1.0, fmt_ratio(v))
    }
  }
  for (i = 1; i <= 4; i++) {
    c = startup[i]
    if (c ~ /^quillset/) { floor = "floor-startup"; floor_name = "`getjobs_floor -n`"; limit = 1.2 }
    else { floor = "qt-floor"; floor_name = "Qt floor"; limit = 1.1 }
    v = ratio("startup", 0, c, floor, "wall")
    goal(sprintf("`%s` start-up ≤ %.1f × %s", label[c], limit, floor_name), "no server", v, limit, fmt_ratio(v))
  }
  printf "\nGoals met: %d of %d", met, ngoals
  if (unmeasured) printf " (%d not measured in this run)", unmeasured
  print "."
}
BEGIN {
  while ((getline line < cgfile) > 0) {
    split(line, f, "\t")
    if (f[1] != "server") ir[f[1], f[2], f[3]] = f[4]
  }
  ncmd = split("sealprint quillset lpstat floor-t-stream floor floor-t floor-1piece floor-t-1piece", cmds, " ")
  split("sealprint quillset", progs, " ")
  name["sealprint"] = "`sealprint -l`"; name["quillset"] = "`quillset -l`"
  name["lpstat"] = "`lpstat -o`"; name["floor-t-stream"] = "block-reader floor (httpSetTimeout, 64 KiB blocks)"
  name["floor"] = "floor (cupsDoRequest)"; name["floor-t"] = "floor with httpSetTimeout (cupsDoRequest)"
  name["floor-1piece"] = "floor, body read in one piece"
  name["floor-t-1piece"] = "floor with httpSetTimeout, body read in one piece"
  nstartup = split("sealprint-version sealprint-help quillset-version quillset-help floor-startup qt-floor", startup, " ")
  label["sealprint-version"] = "sealprint --version"; label["sealprint-help"] = "sealprint -h"
  label["quillset-version"] = "quillset --version"; label["quillset-help"] = "quillset -h"
  label["floor-startup"] = "getjobs_floor -n"; label["qt-floor"] = "qt_floor"
  split("simserver 1000|simserver 10000|simserver 100000|cupsd 1000|cupsd 10000", sets, "|")
  split("cupsd+history 1000|simserver+history 100000", hsets, "|")
  split("sealprint quillset lpstat", hcmds, " ")
}
NR == 1 { next }
$3 == "fill" { fill[$1, $2] = $5; next }
{
  s = $1; n = $2; c = $3; r = $4
  add(s SUBSEP n SUBSEP c SUBSEP "wall", $5)
  add(s SUBSEP n SUBSEP c SUBSEP "cpu", $6)
  add(s SUBSEP n SUBSEP c SUBSEP "rss", $7)
  run[s, n, c, r, "wall"] = $5; run[s, n, c, r, "cpu"] = $6
  if (NF >= 8) scpu[s, n, c] += $8
  if (r > rounds[s, n]) rounds[s, n] = r
}
END {
  if (part == "headline") {
    print "Wall time, median (÷ block-reader floor, ÷ `lpstat -o`: medians of the ratios within a round):\n"
    print "| server | held jobs | `sealprint -l` | `quillset -l` | `lpstat -o` | block-reader floor | floor with httpSetTimeout (cupsDoRequest) |"
    print "|---|---:|---:|---:|---:|---:|---:|"
    for (k = 1; k <= 5; k++) {
      split(sets[k], x, " "); s = x[1]; n = x[2]
      if (med(s, n, "floor-t-stream", "wall") == "") continue
      printf "| %s | %s |", s, fmt_jobs(n)
      for (i = 1; i <= 2; i++)
        printf " %s (%s, %s) |", fmt_time(med(s, n, progs[i], "wall")),
          fmt_ratio(ratio(s, n, progs[i], "floor-t-stream", "wall")), fmt_ratio(ratio(s, n, progs[i], "lpstat", "wall"))
      printf " %s | %s | %s |\n", fmt_time(med(s, n, "lpstat", "wall")),
        fmt_time(med(s, n, "floor-t-stream", "wall")), fmt_time(med(s, n, "floor-t", "wall"))
    }
    print "\nWith a history of finished jobs (cupsd: 10,000 cancelled; the simulated server: 100,000 finished), and the server'"'"'s CPU over a listing:\n"
    history_table()
    print "\nThe goals, with the request time-out on in both programs:\n"
    goals()
    exit
  }

  for (k = 1; k <= 5; k++) {
    split(sets[k], x, " "); s = x[1]; n = x[2]
    if (rounds[s, n] == "") continue
    printf "### %s, %s held jobs (%d rounds)\n\n", s, fmt_jobs(n), rounds[s, n]
    if ((s, n) in fill) printf "Filled with Print-Job in %d s.\n\n", fill[s, n]
    print "| client | wall | CPU | peak RSS | instructions | wall ÷ block-reader floor | wall ÷ lpstat | wall ÷ floor | wall ÷ floor with time-out |"
    print "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
    for (i = 1; i <= ncmd; i++) {
      c = cmds[i]
      if (med(s, n, c, "wall") == "") continue
      printf "| %s | %s | %s | %.1f MiB | %s | %s | %s | %s | %s |\n", name[c],
        fmt_time(med(s, n, c, "wall")), fmt_time(med(s, n, c, "cpu")),
        med(s, n, c, "rss") / 1024,
        ((s, n, c) in ir) ? sprintf("%.0f M", ir[s, n, c] / 1e6) : "–",
        fmt_ratio(ratio(s, n, c, "floor-t-stream", "wall")), fmt_ratio(ratio(s, n, c, "lpstat", "wall")),
        fmt_ratio(ratio(s, n, c, "floor", "wall")), fmt_ratio(ratio(s, n, c, "floor-t", "wall"))
    }
    printf "\nWall ratios pair by pair (row ÷ column, median of the rounds):\n\n|   |"
    for (j = 1; j <= ncmd; j++) printf " %s |", cmds[j]
    printf "\n|---|"
    for (j = 1; j <= ncmd; j++) printf "---:|"
    print ""
    for (i = 1; i <= ncmd; i++) {
      printf "| %s |", cmds[i]
      for (j = 1; j <= ncmd; j++) printf " %s |", fmt_ratio(ratio(s, n, cmds[i], cmds[j], "wall"))
      print ""
    }
    print ""
  }

  print "### Both programs against the block-reader floor and `lpstat -o`\n"
  print "Medians of the ratios within a round.\n"
  print "| server | held jobs | client | wall ÷ block-reader floor | wall ÷ lpstat | CPU ÷ block-reader floor | CPU ÷ lpstat |"
  print "|---|---:|---|---:|---:|---:|---:|"
  for (k = 1; k <= 5; k++) {
    split(sets[k], x, " "); s = x[1]; n = x[2]
    for (i = 1; i <= 2; i++) {
      c = progs[i]
      if (med(s, n, c, "wall") == "") continue
      printf "| %s | %s | %s | %s | %s | %s | %s |\n", s, fmt_jobs(n), name[c],
        fmt_ratio(ratio(s, n, c, "floor-t-stream", "wall")), fmt_ratio(ratio(s, n, c, "lpstat", "wall")),
        fmt_ratio(ratio(s, n, c, "floor-t-stream", "cpu")), fmt_ratio(ratio(s, n, c, "lpstat", "cpu"))
    }
  }
  print ""

  print "### Growth with the number of jobs\n"
  print "Peak RSS growth per held job from the medians; its ratio to the block-reader floor'"'"'s and to `lpstat -o`'"'"'s growth.\n"
  print "| server | from → to | client | wall, to ÷ from | peak RSS growth per held job | ÷ block-reader floor | ÷ lpstat |"
  print "|---|---|---|---:|---:|---:|---:|"
  split("simserver 1000 10000|simserver 10000 100000|cupsd 1000 10000", spans, "|")
  for (k = 1; k <= 3; k++) {
    split(spans[k], x, " "); s = x[1]
    for (i = 1; i <= ncmd; i++) {
      c = cmds[i]
      if (med(s, x[2], c, "wall") == "" || med(s, x[3], c, "wall") == "") continue
      printf "| %s | %s → %s | %s | %.1f | %s | %s | %s |\n", s, fmt_jobs(x[2]), fmt_jobs(x[3]), name[c],
        med(s, x[3], c, "wall") / med(s, x[2], c, "wall"), fmt_kib(growth(s, x[2], x[3], c)),
        growth_ratio(growth(s, x[2], x[3], c), growth(s, x[2], x[3], "floor-t-stream")),
        growth_ratio(growth(s, x[2], x[3], c), growth(s, x[2], x[3], "lpstat"))
    }
  }
  print ""

  print "### Start-up\n"
  if (rounds["startup", 0] != "") {
    printf "%d rounds; in each, every command runs in a batch, one after the other. Wall: median of the runs of a batch, then of the rounds; CPU: mean of a batch.\n\n", rounds["startup", 0]
    print "| command | wall | CPU | peak RSS | wall ÷ `getjobs_floor -n` | CPU ÷ `getjobs_floor -n` | wall ÷ Qt floor | CPU ÷ Qt floor |"
    print "|---|---:|---:|---:|---:|---:|---:|---:|"
    for (i = 1; i <= nstartup; i++) {
      c = startup[i]
      printf "| `%s` | %.1f ms | %.1f ms | %.1f MiB | %s | %s | %s | %s |\n", label[c], med("startup", 0, c, "wall") * 1000,
        med("startup", 0, c, "cpu") * 1000, med("startup", 0, c, "rss") / 1024,
        fmt_ratio(ratio("startup", 0, c, "floor-startup", "wall")),
        fmt_ratio(ratio("startup", 0, c, "floor-startup", "cpu")),
        fmt_ratio(ratio("startup", 0, c, "qt-floor", "wall")),
        fmt_ratio(ratio("startup", 0, c, "qt-floor", "cpu"))
    }
    if (qt_startup() != "")
      printf "\nQt start-up (Qt floor less `getjobs_floor -n`), added to the block-reader floor in the goal of `sealprint -l` at 1,000 jobs: %.1f ms.\n", qt_startup() * 1000
    print ""
  }

  print "### Servers with a history of finished jobs\n"
  print "cupsd: 10,000 jobs cancelled before the 1,000 held ones; the simulated server: 100,000 finished before the 100,000 held. Server CPU: the server process'"'"'s user and system time while the client ran, summed over the rounds and divided by their number (10 ms ticks).\n"
  history_table()
  print ""

  print "### Goals (request time-out on in both programs)\n"
  goals()
}' "$results"
