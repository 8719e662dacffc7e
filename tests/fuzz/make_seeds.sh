#!/usr/bin/env bash
# Rebuild the seed corpora in tests/fuzz/corpus/ from our own files and
# programs: the scripts in tests/fuzz/seeds and examples/, the path-code
# files dviqov writes for them, the installed font set and text definitions.
# Usage: tests/fuzz/make_seeds.sh BUILD_DIR   (a build with bin/dviqov)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:?usage: make_seeds.sh BUILD_DIR}" && pwd)/bin
out=$src/tests/fuzz/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rm -rf "$out"
mkdir -p "$out"/{script,dvi,data,font,inittex}

# Scripts.
for f in "$src"/tests/fuzz/seeds/*.qov "$src"/examples/*.qov; do
  cp "$f" "$out/script/$(basename "$f")"
done

# Path-code files of the current revision: what dviqov writes for them.
for f in "$out"/script/*.qov; do
  n=$(basename "$f" .qov)
  (cd "$tmp" && rm -f out.dvi && cp "$f" t.qov && "$bin/dviqov" t.qov </dev/null >/dev/null 2>&1 || true)
  # small files only: the fuzzer mutates them many times a second
  if [ -s "$tmp/out.dvi" ] && [ "$(stat -c %s "$tmp/out.dvi")" -le 32768 ]; then
    cp "$tmp/out.dvi" "$out/dvi/$n.dvi"
  fi
done
# Earlier revision (epftiff): size, grey fill, a filled box, a dashed line.
python3 - "$out/dvi/old.dvi" <<'PY'
import struct, sys
c = lambda *v: b''.join(struct.pack('<i', x) if isinstance(x, int) else struct.pack('<f', x) for x in v)
d = (c(10, 10.0, 8.0) + c(9, 0.5) + c(13) + c(1, 1.0, 1.0) + c(2, 5.0, 1.0) + c(2, 5.0, 4.0) +
     c(4) + c(12) + c(6, 0.1) + c(7, 3) + c(1, 0.5, 6.0) + c(3, 2.0, 7.0, 4.0, 5.0, 9.0, 7.5) + c(11) +
     c(5, 9.0, 1.0) + c(14, 2) + c(15, 1) + c(8, 0.3))
open(sys.argv[1], 'wb').write(d)
PY

# Data files.
printf '1 2 3\n2 4 6\n3 * 9\n' > "$out/data/columns.dat"
printf '" a comment line\n1,2,3 ! trailing comment\n2 - 4\n3 .\n4 5 6 7\n1e3 -2.5e-2 0.5\n' > "$out/data/mixed.dat"
printf 'size 5 5\namove 1 1\naline 2 2\nbox 1 1\n' > "$out/data/lines.dat"

# Fonts: font.dat naming a.fmt/a.fve, then the two files of one small font.
{ printf 'SR 1 a.fmt a.fve\nSRB 2 a.fmt a.fve x.fbm\nMISSING 3 none.fmt none.fve\n\n%%%%%%%%\n'
  cat "$bin/font/plsr.fmt"; printf '\n%%%%%%%%\n'; cat "$bin/font/plsr.fve"; } > "$out/font/plsr.fnt"
{ printf 'RM 1 a.fmt a.fve\n\n%%%%%%%%\n'
  cat "$bin/font/texcmr.fmt"; printf '\n%%%%%%%%\n'; cat "$bin/font/texcmr.fve"; } > "$out/font/texcmr.fnt"

# Text definitions.
cp "$bin/exe/inittex.ini" "$out/inittex/inittex.ini"
echo "seeds written to $out"
