#!/usr/bin/env bash
# Benchmark of pixmill (not a test): three 19 x 27 cm pages rasterised at
# 300 dpi to LaserJet data; reports wall time and peak memory of each run.
# The line page is also run at a tenth of its size, to show that the cost
# grows linearly with the number of records.
#
#   bench/pixmill/run.sh [BIN_DIR]     (default: build/bin of this tree)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
bin=${1:-$top/build/bin}
[ -x "$bin/pixmill" ] || { echo "no pixmill in $bin (build first)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -I"$top" "$here/gen_pathcode.cpp" -o "$work/gen"

run() {   # name kind n
    local d=$work/$1
    mkdir -p "$d"
    "$work/gen" "$2" "$3" "$d/out.dvi"
    local size
    size=$(stat -c %s "$d/out.dvi")
    ( cd "$d" && /usr/bin/time -f '%e %M' -o time.txt "$bin/pixmill" -dlj -hires -o page.prt > log.txt )
    read -r secs kb < "$d/time.txt"
    printf '%-24s %10d bytes in %8.2f s %8.1f MB peak %8d KB out\n' \
        "$1" "$size" "$secs" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$(( $(stat -c %s "$d/page.prt") / 1024 ))"
}

echo "pixmill -dlj -hires, 19 x 27 cm page (2247 x 3191 dots)"
run "lines 1e5"   lines 100000
run "lines 1e6"   lines 1000000
run "polygons 1e3x100" polys 1000
run "polygons 1e4x100" polys 10000
run "dashed lines 2e3" dashes 2000
