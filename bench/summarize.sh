#!/usr/bin/env bash
# Turns the runs of bench/run.sh into Markdown tables: medians per command,
# ratios of paired runs, memory per job, growth with N, and the goals.
#   bench/summarize.sh results.tsv callgrind.tsv
set -euo pipefail
results=$1
callgrind=$2

awk -F'\t' -v cgfile="$callgrind" '
function median(list,    n, a, i, j, t) {
  n = split(list, a, " ")
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  if (n == 0) return ""
  return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function add(key, value) { store[key] = (key in store) ? store[key] " " value : value }
function med(s, n, c, what) { return median(store[s SUBSEP n SUBSEP c SUBSEP what]) }
# Median over the rounds of the ratio of two commands measured in the same round.
function ratio(s, n, a, b, what,    r, list, x, y) {
  list = ""
  for (r = 1; r <= rounds[s, n]; r++) {
    x = run[s, n, a, r, what]; y = run[s, n, b, r, what]
    if (x != "" && y != "" && y > 0) list = list " " x / y
  }
  return median(list)
}
function fmt_time(t) { return t >= 1 ? sprintf("%.2f s", t) : sprintf("%.0f ms", t * 1000) }
function verdict(ok) { return ok ? "met" : "**not met**" }
BEGIN {
  while ((getline line < cgfile) > 0) {
    split(line, f, "\t")
    if (f[1] != "server") ir[f[1], f[2], f[3]] = f[4]
  }
  ncmd = split("sealprint quillset lpstat floor floor-t floor-1piece floor-t-1piece", cmds, " ")
  name["sealprint"] = "`sealprint -l`"; name["quillset"] = "`quillset -l`"
  name["lpstat"] = "`lpstat -o`"; name["floor"] = "floor (cupsDoRequest)"
  name["floor-t"] = "floor with httpSetTimeout"; name["floor-1piece"] = "floor, body read in one piece"
  name["floor-t-1piece"] = "floor with httpSetTimeout, body read in one piece"
}
NR == 1 { next }
$3 == "fill" { fill[$1, $2] = $5; next }
{
  s = $1; n = $2; c = $3; r = $4
  add(s SUBSEP n SUBSEP c SUBSEP "wall", $5)
  add(s SUBSEP n SUBSEP c SUBSEP "cpu", $6)
  add(s SUBSEP n SUBSEP c SUBSEP "rss", $7)
  run[s, n, c, r, "wall"] = $5; run[s, n, c, r, "cpu"] = $6
  if (r > rounds[s, n]) rounds[s, n] = r
  if (!((s, n) in seen)) { seen[s, n] = 1; order[++nsets] = s SUBSEP n }
}
END {
  for (k = 1; k <= nsets; k++) {
    split(order[k], sn, SUBSEP); s = sn[1]; n = sn[2]
    if (med(s, n, "floor", "wall") == "") continue
    printf "### %s, %d held jobs (%d rounds)\n\n", s, n, rounds[s, n]
    if ((s, n) in fill) printf "Filled with Print-Job in %d s.\n\n", fill[s, n]
    print "| client | wall | CPU | peak RSS | instructions | wall ÷ floor | wall ÷ floor with time-out | wall ÷ lpstat |"
    print "|---|---:|---:|---:|---:|---:|---:|---:|"
    for (i = 1; i <= ncmd; i++) {
      c = cmds[i]
      if (med(s, n, c, "wall") == "") continue
      printf "| %s | %s | %s | %.1f MiB | %s | %.2f | %.2f | %.2f |\n", name[c],
        fmt_time(med(s, n, c, "wall")), fmt_time(med(s, n, c, "cpu")),
        med(s, n, c, "rss") / 1024,
        ((s, n, c) in ir) ? sprintf("%.0f M", ir[s, n, c] / 1e6) : "–",
        ratio(s, n, c, "floor", "wall"), ratio(s, n, c, "floor-t", "wall"),
        ratio(s, n, c, "lpstat", "wall")
    }
    printf "\nWall ratios pair by pair (row ÷ column, median of the rounds):\n\n|   |"
    for (j = 1; j <= ncmd; j++) printf " %s |", cmds[j]
    printf "\n|---|"
    for (j = 1; j <= ncmd; j++) printf "---:|"
    print ""
    for (i = 1; i <= ncmd; i++) {
      printf "| %s |", cmds[i]
      for (j = 1; j <= ncmd; j++) printf " %.2f |", ratio(s, n, cmds[i], cmds[j], "wall")
      print ""
    }
    print ""
  }

  print "### Growth with the number of jobs\n"
  print "| server | client | wall 10,000 ÷ 1,000 | wall 100,000 ÷ 10,000 | peak RSS per job, 1,000 → 10,000 | peak RSS per job, 10,000 → 100,000 |"
  print "|---|---|---:|---:|---:|---:|"
  split("simserver cupsd", servers, " ")
  for (v = 1; v <= 2; v++) {
    s = servers[v]
    if (med(s, 1000, "floor", "wall") == "" || med(s, 10000, "floor", "wall") == "") continue
    for (i = 1; i <= ncmd; i++) {
      c = cmds[i]
      if (med(s, 1000, c, "wall") == "" || med(s, 10000, c, "wall") == "") continue
      big = med(s, 100000, c, "wall") != ""
      printf "| %s | %s | %.1f | %s | %.2f KiB | %s |\n", s, name[c],
        med(s, 10000, c, "wall") / med(s, 1000, c, "wall"),
        big ? sprintf("%.1f", med(s, 100000, c, "wall") / med(s, 10000, c, "wall")) : "–",
        (med(s, 10000, c, "rss") - med(s, 1000, c, "rss")) / 9000,
        big ? sprintf("%.2f KiB", (med(s, 100000, c, "rss") - med(s, 10000, c, "rss")) / 90000) : "–"
    }
  }
  print ""

  print "### Start-up\n"
  print "| command | wall | peak RSS |"
  print "|---|---:|---:|"
  split("sealprint-version sealprint-help quillset-version quillset-help floor-startup", st, " ")
  for (i = 1; i <= 5; i++) {
    c = st[i]; sub(/-version$/, " --version", c); sub(/-help$/, " -h", c)
    sub(/^floor-startup$/, "getjobs_floor -n (libcups loaded, nothing done)", c)
    printf "| `%s` | %s | %.1f MiB |\n", c, fmt_time(med("simserver", 1000, st[i], "wall")),
      med("simserver", 1000, st[i], "rss") / 1024
  }
  print ""

  print "### Goals (request time-out on in both programs)\n"
  print "| goal | server | measured against the floor | against the floor with the same time-out |"
  print "|---|---|---|---|"
  for (v = 1; v <= 2; v++) {
    s = servers[v]
    if (med(s, 1000, "floor", "wall") == "" || med(s, 10000, "floor", "wall") == "") continue
    split("quillset 1000 1.10|quillset 10000 1.10|sealprint 1000 1.25|sealprint 10000 1.15", g, "|")
    for (i = 1; i <= 4; i++) {
      split(g[i], p, " ")
      a = ratio(s, p[2], p[1], "floor", "wall"); b = ratio(s, p[2], p[1], "floor-t", "wall")
      printf "| `%s -l` wall ≤ %s × floor at %d | %s | %.2f, %s | %.2f, %s |\n", p[1], p[3], p[2], s,
        a, verdict(a <= p[3]), b, verdict(b <= p[3])
    }
    for (i = 1; i <= 2; i++) {
      c = (i == 1) ? "quillset" : "sealprint"; limit = (i == 1) ? 1.0 : 1.6
      per = (med(s, 10000, c, "rss") - med(s, 1000, c, "rss")) / 9000
      printf "| `%s -l` peak RSS ≤ %.1f KiB per job | %s | %.2f KiB, %s | |\n", c, limit, s, per, verdict(per <= limit)
      grow = med(s, 10000, c, "wall") / med(s, 1000, c, "wall")
      printf "| `%s -l` wall 10,000 ÷ 1,000 ≤ 12 | %s | %.1f, %s | |\n", c, s, grow, verdict(grow <= 12)
    }
  }
  for (i = 1; i <= 4; i++) {
    c = st[i]; label = c; sub(/-version$/, " --version", label); sub(/-help$/, " -h", label)
    t = med("simserver", 1000, c, "wall")
    printf "| `%s` ≤ 20 ms | – | %.0f ms, %s | |\n", label, t * 1000, verdict(t <= 0.020)
  }
}' "$results"
