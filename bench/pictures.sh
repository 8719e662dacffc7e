#!/bin/bash
# PNG and PDF of the 10^6-point line graph (curve_1e6.dat on the 19 x 27 cm
# page of graph.gp) by pixmill, beside today's printer-raster PNG
# (-dpng -raster -hires) and gnuplot's pngcairo and pdfcairo on the same
# data and page. Medians of REPS runs (default 3); gnuplot's pngcairo is
# stopped after LIMIT seconds (default 600) and reported as such.
# Usage: bench/pictures.sh [BIN_DIR [REPS [LIMIT]]]
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
bin=$(cd "${1:-$repo/build/bin}" && pwd)
reps=${2:-3}
limit=${3:-600}
anchor=${QOV_ANCHOR_TOOLS:-$repo/../shared/bench-anchors}
[ -d "$anchor" ] || anchor=/work/shared/bench-anchors
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
python3 "$anchor/gen_data.py" "$work" --sizes 1e6 >/dev/null
# graph.gp with the two cairo terminals added.
sed "s/^set output out/if (kind eq 'pngcairo') { set terminal pngcairo size 2244,3189 }\n\
if (kind eq 'pdfcairo') { set terminal pdfcairo size 19cm,27cm }\nset output out/" "$anchor/graph.gp" > graph.gp
cat > g.qov <<EOS
size 19 27
amove 0 0
begin graph
size 19 27
hscale 0.85
vscale 0.9
nobox
xaxis min 0 max 100 dticks 10
yaxis min 0 max 100 dticks 10
data "$work/curve_1e6.dat"
d1 line
end graph
EOS
"$bin/dviqov" g.qov >/dev/null 2>&1 </dev/null || { echo "dviqov failed"; exit 1; }
# run NAME LIMIT CMD...: median wall seconds, peak memory (MB) and output size.
run() {
    local name=$1 lim=$2; shift 2
    local ts=() mem=0 t m st
    for _ in $(seq "$reps"); do
        /usr/bin/time -f '%e %M' -o tm timeout "$lim" "$@" >/dev/null 2>&1
        st=$?
        read -r t m < <(tail -1 tm)
        if [ $st = 124 ]; then
            printf '| %s | stopped after %s s | | |\n' "$name" "$lim"
            return
        fi
        ts+=("$t")
        [ "$m" -gt "$mem" ] && mem=$m
    done
    t=$(printf '%s\n' "${ts[@]}" | sort -n | sed -n "$(( (reps + 1) / 2 ))p")
    printf '| %s | %s s | %d MB | %s |\n' "$name" "$t" $((mem / 1024)) "$(du -h res.* 2>/dev/null | cut -f1 | head -1)"
    rm -f res.*
}
echo "| work | time (median of $reps) | peak memory | output |"
echo "|---|---|---|---|"
run "pixmill -dpng -hires" "$limit" "$bin/pixmill" -dpng -hires -o res.png
run "pixmill -dpng -raster -hires" "$limit" "$bin/pixmill" -dpng -raster -hires -o res.png
run "pixmill -dpdf" "$limit" "$bin/pixmill" -dpdf -o res.pdf
run "gnuplot pdfcairo" "$limit" gnuplot -e "datafile='curve_1e6.dat'; kind='pdfcairo'; out='res.pdf'" graph.gp
reps=1 run "gnuplot pngcairo (one run)" "$limit" gnuplot -e "datafile='curve_1e6.dat'; kind='pngcairo'; out='res.png'" graph.gp
