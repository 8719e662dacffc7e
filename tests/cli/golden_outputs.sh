#!/bin/bash
# Exact bytes of every output of one small picture (tests/data/golden): an F
# of thick strokes, a grey triangle and a red dashed line, none of it
# symmetric, so that a mirrored, turned or shifted picture shows. The
# path-code file dviqov writes, each printer stream pixmill writes from the
# kept path-code file, the raster PNG, the EPS and SVG pictures, the .epf
# files of pixmill and of epftiff (from a kept earlier-revision file), and
# what each program printed (dvidump's records among it), are compared byte for byte.
# With a third argument "write" the kept files are made afresh instead.
set -u
BIN=$(cd "$1" && pwd)
DATA=$(cd "$2" && pwd)/tests/data/golden
mode=${3:-check}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fails=0
log=$dir/messages.txt
: > "$log"

# keep NAME FILE: compare FILE with the kept copy (or keep it).
keep() {
  if [ "$mode" = write ]; then cp "$2" "$DATA/$1"; return; fi
  cmp -s "$2" "$DATA/$1" || { echo "FAIL: $1 differs from the kept copy ($(cmp "$2" "$DATA/$1" 2>&1))"; fails=$((fails + 1)); }
}
# run NAME PROGRAM ARGS...: run in a fresh folder with the kept path-code file.
run() {
  local name=$1; shift
  rm -rf w && mkdir w && cd w || exit 1
  printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 85 57\n' > fig.eps
  case $name in old.*|*_old) cp "$DATA/picture_old.dvi" out.dvi;; *) cp "$DATA/picture.dvi" out.dvi;; esac
  { echo "== $name: $*"; "$BIN/$@" 2>&1; echo "status $?"; } >> "$log"
  cd ..
}

mkdir s && cp "$DATA/picture.qov" s/ && (cd s && { echo "== dviqov"; "$BIN/dviqov" picture.qov 2>&1; echo "status $?"; } >> "$log")
keep picture.dvi s/out.dvi

# name | program and options (the output is named NAME)
while IFS='|' read -r name cmd; do
  [ -n "$name" ] || continue
  run "$name" $cmd
  case $name in log*) continue;; *.epf) out=w/fig.epf;; *) out=w/$name;; esac
  keep "$name" "$out"
done <<'TABLE'
epson9.prt|pixmill -depson -o epson9.prt
epson24.prt|pixmill -depson -hires -o epson24.prt
laserjet.prt|pixmill -dlj -o laserjet.prt
laserjet_hires.prt|pixmill -dlj -hires -o laserjet_hires.prt
laserjet_old.prt|pixmill -dlj -old -o laserjet_old.prt
paintjet.prt|pixmill -dpj -o paintjet.prt
paintjet_over.prt|pixmill -dpj -over -hires -o paintjet_over.prt
raster.png|pixmill -dpng -raster -o raster.png
picture.eps|pixmill -deps -o picture.eps
picture.svg|pixmill -dsvg -o picture.svg
pixmill.epf|pixmill -dwp -o fig.eps
old.epf|epftiff fig.eps
log.dump|dvidump out.dvi
log.dump_old|dvidump -old out.dvi
TABLE

keep messages.txt "$log"
[ "$mode" = write ] && { echo "kept files written to $DATA"; exit 0; }
[ $fails = 0 ] || { echo "$fails outputs differ"; exit 1; }
echo "all outputs identical"
