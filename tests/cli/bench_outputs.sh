#!/usr/bin/env bash
# Every device's output for the benchmark inputs at 10^4 (bench/gen/gen.py
# --small) compared with the hashes recorded in tests/data/bench_outputs.sha256:
# speed work on the interpreter, the path-code writer and the raster must not
# move a single output byte. The PNG is the printers' raster (-raster): the
# anti-aliased one depends on the cairo build. With --update (third argument)
# the hashes are written afresh instead, for a change that means to alter an
# output.
set -u
source "$(dirname "$0")/lib.sh"
HASHES=$SRC/tests/data/bench_outputs.sha256
need python3
python3 "$SRC/bench/gen/gen.py" "$work/in" --small || { echo "FAIL: gen.py --small"; exit 1; }

devices=("-depson" "-depson -hires" "-dlj" "-dlj -hires" "-dlj -old" "-dpj" "-dpj -hires"
         "-dpj -over" "-dpng -raster" "-dpng -raster -hires" "-deps" "-dsvg" "-dwp")
: >"$work/got"
for s in script loop bigfile text lpic graph_line graph_mark poly circles; do
    f=$(cd "$work/in" && ls ${s}_1e4.qov)
    d=$work/run/$s
    mkdir -p "$d"
    cp "$work/in"/* "$d"/
    (cd "$d" && "$BIN/dviqov" "$f" </dev/null >log.txt 2>&1) || { echo "FAIL: dviqov $f"; cat "$d/log.txt"; exit 1; }
    echo "$(sha256sum <"$d/out.dvi" | cut -c1-64) $s out.dvi" >>"$work/got"
    for dev in "${devices[@]}"; do
        out=o.bin
        [ "$dev" = "-dwp" ] && { printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 100 100\nshowpage\n' >"$d/o.eps"; out=o.eps; }
        rm -f "$d/o.bin" "$d/o.epf"
        (cd "$d" && "$BIN/pixmill" $dev -o $out </dev/null >>log.txt 2>&1) || { echo "FAIL: pixmill $dev on $s"; exit 1; }
        [ "$dev" = "-dwp" ] && out=o.epf
        echo "$(sha256sum <"$d/$out" | cut -c1-64) $s pixmill $dev" >>"$work/got"
    done
done
if [ "${3:-}" = "--update" ]; then
    cp "$work/got" "$HASHES"
    echo "wrote $HASHES"
    exit 0
fi
if ! diff "$HASHES" "$work/got"; then
    echo "FAIL: outputs differ from tests/data/bench_outputs.sha256 (lines marked > are this build's)"
    exit 1
fi
echo "all $(wc -l <"$work/got") outputs as recorded"
