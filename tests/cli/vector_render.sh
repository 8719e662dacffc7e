#!/bin/bash
# pixmill -deps and -dsvg read back by independent readers: path-code files
# written here are turned into EPS, SVG and pixmill's own PNG; Ghostscript
# renders the EPS (at 600 dpi, averaged down to 150: PostScript paints every
# pixel a shape touches, which at 150 dpi itself would thicken the fine
# hatch lines by a dot) and rsvg-convert the SVG at the PNG's 150 dpi, and
# the pictures must agree: every inked pixel of one has a pixel of the same
# colour within 2 pixels in the other (edges may move by a pixel or two),
# and the mean colour of every 16 x 16 block agrees (greys and patterns are
# dithered on the raster). The SVG must parse as XML, and -dwp must take the
# EPS that -deps made.
set -u
source "$(dirname "$0")/lib.sh"
fail() { echo "FAIL: $*"; exit 1; }   # stop at the first fault
need gs rsvg-convert python3
cd "$work" || exit 1

# --- path-code fixtures -----------------------------------------------------
cat > mk.py <<'EOF'
import sys
from qovtest import PathCode
out = PathCode(); rec = out.rec
def poly(*pts, close=True):
    rec(12); rec(1, *pts[0])
    for p in pts[1:]: rec(2, *p)
    if close: rec(4)
def start(w, h):
    rec(9, w, h); rec(17, 0.04); rec(7, 0x8000001E); rec(6, 0.0); rec(13, 0, 0, 0, 1)
which = sys.argv[1]
if which == 'shapes':
    start(10.0, 8.0)
    # A red square with a square hole (both drawn the same way round: only
    # the even-odd rule leaves the hole) and a thick black outline.
    poly((1.0, 1.0), (4.0, 1.0), (4.0, 4.0), (1.0, 4.0))
    rec(1, 2.0, 2.0); rec(2, 3.0, 2.0); rec(2, 3.0, 3.0); rec(2, 2.0, 3.0); rec(4)
    rec(13, 255, 0, 0, 1); rec(11); rec(13, 0, 0, 0, 1); rec(6, 0.1); rec(10)
    # A dashed run of direct lines ("41" at 0.1 cm): the dashes run on round the corner.
    rec(6, 0.05); rec(17, 0.1); rec(7, 0xF000001A); rec(1, 1.0, 5.0); rec(5, 5.0, 5.0); rec(5, 5.0, 7.5)
    rec(7, 0x8000001E)
    # A blue oval of Bezier curves hatched with SHADE, outlined in green.
    rec(12); rec(1, 6.0, 4.0); rec(3, 6.0, 5.5, 9.0, 5.5, 9.0, 4.0); rec(3, 9.0, 2.5, 6.0, 2.5, 6.0, 4.0); rec(4)
    rec(13, 0, 0, 32, 5); rec(11); rec(13, 0, 255, 0, 1); rec(6, 0.06); rec(10)
    # A red GRID clipped by two overlapping boxes (only their overlap shows),
    # then the clip removed for a blue diagonal.
    rec(15); poly((5.5, 5.8), (9.0, 5.8), (9.0, 7.2), (5.5, 7.2)); rec(14)
    poly((7.0, 6.2), (9.8, 6.2), (9.8, 7.8), (7.0, 7.8)); rec(14)
    rec(13, 0, 32, 32, 3); poly((5.0, 5.0), (9.9, 5.0), (9.9, 7.9), (5.0, 7.9)); rec(11); rec(16)
    rec(13, 0, 0, 255, 1); rec(6, 0.03); rec(12); rec(1, 0.5, 7.5); rec(2, 9.5, 0.5); rec(10)
elif which == 'greys':
    start(8.0, 6.0)
    for i, (r, g, b, k) in enumerate([(64, 64, 64, 1), (128, 128, 128, 1), (192, 192, 192, 1), (255, 0, 255, 1)]):
        x = 0.5 + 1.9 * i
        poly((x, 0.5), (x + 1.6, 0.5), (x + 1.6, 2.5), (x, 2.5)); rec(13, r, g, b, k); rec(11)
    for i, (r, g, b, k) in enumerate([(5, 0, 32, 2), (0, 16, 16, 4), (0, 96, 96, 2), (0, 0, 64, 2)]):
        x = 0.5 + 1.9 * i
        poly((x, 3.2), (x + 1.6, 3.2), (x + 1.6, 5.5), (x, 5.5)); rec(13, r, g, b, k); rec(11)
out.write()
EOF

# --- comparison -------------------------------------------------------------
cat > cmp.py <<'EOF'
import sys
from qovtest import load, rgb
def png(path):
    pic = load(path)
    assert pic.depth == 8 and pic.ctype in (2, 6), (path, pic.depth, pic.ctype)
    rows = rgb(pic)
    rows.reverse()          # row 0 the bottom of the page, where both pictures start
    return rows
def classes(img):
    # 3-bit colour of a pixel, a channel counting from 128; 7 is paper.
    return [[(r >= 128) | (g >= 128) << 1 | (b >= 128) << 2 for (r, g, b) in row] for row in img]
def misses(a, b, dx, dy, rad):
    n = bad = 0
    hb, wb = len(b), len(b[0])
    for y, row in enumerate(a):
        for x, c in enumerate(row):
            if c == 7: continue
            n += 1
            if not any(b[yy][xx] == c for yy in range(max(0, y + dy - rad), min(hb, y + dy + rad + 1))
                       for xx in range(max(0, x + dx - rad), min(wb, x + dx + rad + 1))):
                bad += 1
    return bad, n
def blocks(img, dx, dy):
    out = {}
    for by in range(0, len(img) - 16, 16):
        for bx in range(0, len(img[0]) - 16, 16):
            s = [0, 0, 0]
            for y in range(by + dy, by + dy + 16):
                for x in range(bx + dx, bx + dx + 16):
                    p = img[y][x] if 0 <= y < len(img) and 0 <= x < len(img[0]) else (255, 255, 255)
                    for k in range(3): s[k] += p[k]
            out[(bx, by)] = [v / 256 for v in s]
    return out
ref, got, mode = png(sys.argv[1]), png(sys.argv[2]), sys.argv[3]
A, B = classes(ref), classes(got)
best = min((misses(A, B, dx, dy, 1)[0], dx, dy) for dy in range(-2, 3) for dx in range(-2, 3))
_, dx, dy = best
worst = 0
bg, br = blocks(got, dx, dy), blocks(ref, 0, 0)
for k in br:
    worst = max(worst, max(abs(br[k][i] - bg[k][i]) for i in range(3)))
msg = "offset %d %d, largest block difference %.0f" % (dx, dy, worst)
ok = worst <= 40
if mode == 'shapes':
    b1, n1 = misses(A, B, dx, dy, 2)
    b2, n2 = misses(B, A, -dx, -dy, 2)
    msg += ", unmatched pixels %d of %d and %d of %d" % (b1, n1, b2, n2)
    ok = ok and n1 > 1000 and b1 <= n1 // 200 and b2 <= n2 // 200
print(msg)
sys.exit(0 if ok else 1)
EOF

cat > xmlcheck.py <<'EOF'
import re, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == '{http://www.w3.org/2000/svg}svg', root.tag
assert root.get('version') == '1.1' and root.get('width').endswith('cm') and root.get('height').endswith('cm')
ids = {e.get('id') for e in root.iter() if e.get('id')}
for e in root.iter():
    for v in e.attrib.values():
        for ref in re.findall(r'url\(#([^)]*)\)', v):
            assert ref in ids, 'no element %s' % ref
EOF

for fx in shapes greys; do
  python3 mk.py $fx || fail "cannot write the $fx fixture"
  "$BIN/pixmill" -dpng -o ref.png >log 2>&1 || fail "$fx: -dpng failed: $(cat log)"
  "$BIN/pixmill" -deps -o pic.eps >log 2>&1 || fail "$fx: -deps failed: $(cat log)"
  grep -q "EPS picture written" log || fail "$fx: -deps said: $(cat log)"
  "$BIN/pixmill" -dsvg -o pic.svg >log 2>&1 || fail "$fx: -dsvg failed: $(cat log)"
  python3 xmlcheck.py pic.svg || fail "$fx: the SVG is not sound XML"

  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r600 -dDownScaleFactor=4 -sDEVICE=png16m -sOutputFile=gs.png pic.eps >log 2>&1 \
    || fail "$fx: Ghostscript cannot render the EPS: $(cat log)"
  [ -s log ] && fail "$fx: Ghostscript complained: $(cat log)"
  r=$(python3 cmp.py ref.png gs.png $fx) || fail "$fx: EPS differs from the PNG: $r"
  rsvg-convert -d 150 -p 150 -b white -f png -o rs.png pic.svg >log 2>&1 \
    || fail "$fx: rsvg-convert cannot render the SVG: $(cat log)"
  r=$(python3 cmp.py ref.png rs.png $fx) || fail "$fx: SVG differs from the PNG: $r"
done

# The greys fixture again on a Level 1 interpreter: patterns become their
# nearest colour, which still matches the dithered raster block by block.
printf '/languagelevel 1 def\n' > level1.ps
gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r600 -dDownScaleFactor=4 -sDEVICE=png16m -sOutputFile=gs1.png level1.ps pic.eps >log 2>&1 \
  || fail "Level 1 rendering failed: $(cat log)"
r=$(python3 cmp.py ref.png gs1.png greys) || fail "Level 1 EPS differs from the PNG: $r"
cmp -s gs.png gs1.png && fail "the Level 1 rendering did not take the nearest-colour path"

# -dwp joins the EPS that -deps made with a TIFF preview.
"$BIN/pixmill" -dwp -o pic.eps >log 2>&1 || fail "-dwp on our EPS failed: $(cat log)"
[ -f pic.epf ] || fail "-dwp wrote no pic.epf"
[ "$(od -An -tx1 -N4 pic.epf | tr -d ' ')" = "c5d0d3c6" ] || fail "pic.epf lacks the EPS binary magic"
off=$(od -An -tu4 -j4 -N4 pic.epf | tr -d ' ')
len=$(od -An -tu4 -j8 -N4 pic.epf | tr -d ' ')
size=$(stat -c %s pic.eps)
tail -c +$((off + 1)) pic.epf | head -c "$size" | cmp -s - pic.eps || fail "pic.epf does not hold pic.eps"
[ "$len" -ge $((size + 2)) ] || fail "PostScript length $len for an EPS of $size bytes"
echo "ok"
