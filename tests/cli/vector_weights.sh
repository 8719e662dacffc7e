#!/bin/bash
# Line weights, corners and patterns of pixmill -deps and -dsvg, measured on
# Ghostscript's and rsvg-convert's renderings: a line of width 0 is one dot
# of 300 dpi (0.0847 mm) and a line of 0.05 cm is 0.5 mm thick in both; a
# thick box is filled at its start corner (no notch where its outline
# begins and ends); patterns are drawn with vector operations, no images.
set -u
source "$(dirname "$0")/lib.sh"
fail() { echo "FAIL: $*"; exit 1; }   # stop at the first fault
need gs rsvg-convert python3
cd "$work" || exit 1

cat > mk.py <<'EOF'
import sys
from qovtest import PathCode
out = PathCode(); rec = out.rec
which = sys.argv[1]
if which == 'widths':
    # A page of 1 x 0.25 inch: a line of width 0 low down, one of 0.05 cm above.
    rec(9, 2.54, 0.635); rec(17, 0.04); rec(7, 0x8000001E); rec(13, 0, 0, 0, 1)
    rec(6, 0.0); rec(1, 0.3, 0.2); rec(5, 2.2, 0.2)
    rec(6, 0.05); rec(1, 0.3, 0.45); rec(5, 2.2, 0.45)
elif which == 'corners':
    # Two boxes with lines 0.3 cm wide: a path from (1, 1) round and back,
    # and the same as a run of direct lines from (3, 1).
    rec(9, 5.0, 3.0); rec(17, 0.04); rec(7, 0x8000001E); rec(13, 0, 0, 0, 1); rec(6, 0.3)
    rec(12); rec(1, 1.0, 1.0); rec(2, 2.0, 1.0); rec(2, 2.0, 2.0); rec(2, 1.0, 2.0); rec(2, 1.0, 1.0); rec(10)
    rec(12); rec(1, 3.0, 1.0); rec(5, 4.0, 1.0); rec(5, 4.0, 2.0); rec(5, 3.0, 2.0); rec(5, 3.0, 1.0)
elif which == 'patterns':
    rec(9, 8.0, 2.0); rec(13, 0, 0, 0, 1)
    for i, c in enumerate([(0, 0, 32, 2), (0, 32, 32, 3), (32, 0, 96, 2), (32, 96, 96, 4)]):
        x = 0.2 + 2.0 * i
        rec(12); rec(1, x, 0.2); rec(2, x + 1.6, 0.2); rec(2, x + 1.6, 1.8); rec(2, x, 1.8); rec(4)
        rec(13, *c); rec(11); rec(10)
out.write()
EOF

# Thickness (mm) of the horizontal lines at a column of a 1200-dpi picture:
# the ink summed down the column, in the lower and upper half.
cat > widths.py <<'EOF'
import sys
from qovtest import load, grey, ink_mm
rows = grey(load(sys.argv[1]))
h, x = len(rows), len(rows[0]) // 2
ink = lambda ys: ink_mm((rows[y][x] for y in ys), 1200)
thin, wide = ink(range(h // 2, h)), ink(range(0, h // 2))
print("%.4f %.4f" % (thin, wide))
sys.exit(0 if abs(thin - 0.0847) < 0.015 and abs(wide - 0.5) < 0.03 else 1)
EOF

# Ink at the outer corners where each box starts, the far corners, and paper
# just outside: 300 dpi, points in cm from the lower left of a 3 cm high page.
cat > corners.py <<'EOF'
import sys
from qovtest import load, grey, at as pixel
rows = grey(load(sys.argv[1]))
at = lambda x, y: pixel(rows, x, y, 300, 3.0)
bad = [p for p in [(0.91, 0.91), (2.09, 2.09), (2.91, 0.91), (4.09, 2.09)] if at(*p) > 64]
bad += [p for p in [(0.8, 0.8), (2.8, 0.8)] if at(*p) < 192]
print(bad)
sys.exit(1 if bad else 0)
EOF

render() {  # fixture format resolution output
  python3 mk.py "$1" || fail "cannot write the $1 fixture"
  if [ "$2" = eps ]; then
    "$BIN/pixmill" -deps -o pic.eps >log 2>&1 || fail "$1: -deps failed: $(cat log)"
    gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -dGraphicsAlphaBits=4 -r$3 -sDEVICE=pgmraw -sOutputFile=$4 pic.eps >log 2>&1 \
      || fail "$1: Ghostscript cannot render the EPS: $(cat log)"
  else
    "$BIN/pixmill" -dsvg -o pic.svg >log 2>&1 || fail "$1: -dsvg failed: $(cat log)"
    rsvg-convert -d $3 -p $3 -b white -f png -o $4 pic.svg >log 2>&1 \
      || fail "$1: rsvg-convert cannot render the SVG: $(cat log)"
  fi
}

for f in eps svg; do
  render widths $f 1200 w.img
  r=$(python3 widths.py w.img) || fail "$f: widths 0 and 0.05 cm measure $r mm"
  render corners $f 300 c.img
  r=$(python3 corners.py c.img) || fail "$f: box corners without ink or paper where expected: $r"
done

render patterns eps 150 p.img
grep -Eq 'image|<[0-9A-Fa-f]{8}' pic.eps && fail "the EPS draws a pattern with an image"
grep -q 'lineto' pic.eps || fail "the EPS patterns have no lines"
render patterns svg 150 p.img
grep -q '<image' pic.svg && fail "the SVG draws a pattern with an image"
[ "$(grep -o '<pattern ' pic.svg | wc -l)" = 4 ] || fail "the SVG has not one <pattern> per pattern and ink"
grep -q '<pattern [^>]*><rect [^>]*/><path fill="none" stroke="#ff0000"' pic.svg \
  || fail "the red grid is not lines on paper"
echo "ok"
