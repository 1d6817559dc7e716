#!/usr/bin/env bash
# Wall time and peak memory against the number of held jobs, from the runs of
# bench/run.sh, as one SVG.
#   bench/plot.sh results.tsv out.svg
set -euo pipefail
results=$1
svg=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# One file per server and client: jobs, median wall (s), median peak RSS (MiB).
awk -F'\t' -v dir="$data" '
function median(list,    n, a, i, j, t) {
  n = split(list, a, " ")
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
NR == 1 || $3 == "fill" || $1 == "startup" { next }
{ k = $1 "-" $3 SUBSEP $2; wall[k] = wall[k] " " $5; rss[k] = rss[k] " " $7; keys[k] = 1 }
END {
  for (k in keys) {
    split(k, p, SUBSEP)
    print p[2], median(wall[k]), median(rss[k]) / 1024 | ("sort -n > " dir "/" p[1] ".dat")
  }
}' "$results"

plots_wall=
plots_rss=
# Same colour for a client on both servers; dashed lines for cupsd.
colour=0
for file in "$data"/simserver-*.dat; do
  client=${file##*/simserver-}; client=${client%.dat}
  colour=$((colour + 1))
  for server in simserver cupsd; do
    [ -f "$data/$server-$client.dat" ] || continue
    style="linecolor $colour dashtype $([ $server = cupsd ] && echo 2 || echo 1)"
    plots_wall+="'$data/$server-$client.dat' using 1:2 with linespoints $style title '$client ($server)', "
    plots_rss+="'$data/$server-$client.dat' using 1:3 with linespoints $style title '$client ($server)', "
  done
done

gnuplot <<EOF
set terminal svg size 1100,620 dynamic font "sans,11"
set output '$svg'
set multiplot layout 1,2
set logscale xy
set xrange [700:150000]
set grid
set key outside below maxrows 6 font ",9"
set xlabel 'held jobs'
set ylabel 'wall time (s), median'
set title 'Listing: wall time'
plot ${plots_wall%, }
unset logscale y
set logscale x
set ylabel 'peak RSS (MiB), median'
set title 'Listing: peak memory'
plot ${plots_rss%, }
unset multiplot
EOF
