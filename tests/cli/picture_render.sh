#!/bin/bash
# pixmill -dpng and -dpdf: a picture with lines of several widths, dashes, a
# filled and clipped shape, named and cvtrgb colours, patterns and text
# comes out the same from both (poppler renders the PDF at the PNG's
# resolution), an orange fill is orange, width 0 measures 1/300 inch, the
# PNG's size and pHYs are the page's, the PDF's page is the page in points;
# -r is bounded, and an output that cannot be written leaves no file.
# Usage: picture_render.sh BIN_DIR
set -u
source "$(dirname "$0")/lib.sh"
need pdftoppm pdfinfo python3
cd "$work" || exit 1

cat > pic.qov <<'EOF'
size 12 8
for i = 0 to 4
  set lwidth i*0.05
  amove 0.5 7.5-i*0.4
  rline 5 0
next i
set lwidth 0.03
set lstyle 41
amove 0.5 5.3
rline 5 0
set lstyle 1
set lwidth 0
amove 6.5 5
box 2 2 fill orange
amove 9 5
box 2 2 fill cvtrgb(0.2,0.5,0.9)
amove 6.5 1
box 2 2 fill shade
amove 9 1
box 2 2 fill grid2
amove 1 1
begin clip
begin path clip
rline 3 0
rline 0 2.5
rline -3 0
closepath
end path
amove 2.5 2.5
circle 1.8 fill red
end clip
amove 0.5 4.2
set hei 0.5
text Picture 12
EOF
out=$("$BIN/dviqov" /FONT pic.qov </dev/null 2>&1) || fail "dviqov: $out"

# PNG and PPM files as rows of (r, g, b, a) pixels; pHYs as pixels a metre.
cat > img.py <<'EOF'
import sys
import qovtest
def load(path):
    pic = qovtest.load(path)
    return {'w': pic.w, 'h': pic.h, 'depth': pic.depth, 'ctype': pic.ctype, 'phys': pic.phys, 'rows': qovtest.rgba(pic)}
def at(img, x_cm, y_cm, dpi, page_h=8):
    return qovtest.at(img['rows'], x_cm, y_cm, dpi, page_h)
cmd = sys.argv[1]
if cmd == 'info':          # width height ctype pHYs-x pHYs-y unit
    i = load(sys.argv[2]); p = i['phys'] or (0, 0, 0)
    print(i['w'], i['h'], i['depth'], i['ctype'], *p)
elif cmd == 'same':        # two renderings agree within anti-aliasing noise
    # Edges may fall a pixel apart and thin lines differ in weight (viewers
    # widen lines thinner than a pixel): every pixel must have one within a
    # pixel of it in the other that is within half the range, and the mean
    # of every 8 x 8 block must agree within 40 levels.
    a, b = load(sys.argv[2]), load(sys.argv[3])
    # poppler rounds the page up to whole dots, pixmill to the nearest.
    assert abs(a['w'] - b['w']) <= 1 and abs(a['h'] - b['h']) <= 1, ((a['w'], a['h']), (b['w'], b['h']))
    w, h = min(a['w'], b['w']), min(a['h'], b['h'])
    A = [[sum(p[:3]) // 3 for p in r[:w]] for r in a['rows'][:h]]
    B = [[sum(p[:3]) // 3 for p in r[:w]] for r in b['rows'][:h]]
    def unmatched(P, Q):
        n = 0
        for y in range(h):
            for x in range(w):
                v = P[y][x]
                if abs(v - Q[y][x]) <= 128: continue
                if not any(abs(v - Q[yy][xx]) <= 128 for yy in range(max(0, y - 1), min(h, y + 2))
                           for xx in range(max(0, x - 1), min(w, x + 2))):
                    n += 1
        return n
    worst = 0
    for by in range(0, h - 7, 8):
        for bx in range(0, w - 7, 8):
            sa = sum(A[y][x] for y in range(by, by + 8) for x in range(bx, bx + 8))
            sb = sum(B[y][x] for y in range(by, by + 8) for x in range(bx, bx + 8))
            worst = max(worst, abs(sa - sb) / 64)
    ua, ub = unmatched(A, B), unmatched(B, A)
    print('unmatched pixels %d and %d, largest block difference %.0f' % (ua, ub, worst))
    sys.exit(0 if ua + ub <= w * h // 1000 and worst <= 40 else 1)
elif cmd == 'colour':      # pixel at (x, y) cm is r g b within tol
    i = load(sys.argv[2]); dpi = float(sys.argv[3])
    px = at(i, float(sys.argv[4]), float(sys.argv[5]), dpi)
    want = [int(v) for v in sys.argv[6:9]]
    print(px)
    sys.exit(0 if all(abs(px[k] - want[k]) <= 3 for k in range(3)) else 1)
elif cmd == 'weight':      # ink summed down the column at x cm from y0 to y1 cm, in mm
    i = load(sys.argv[2]); dpi = float(sys.argv[3]); x = int(float(sys.argv[4]) / 2.54 * dpi)
    y0, y1 = (int((1 - float(v)) / 2.54 * dpi) for v in sys.argv[5:7])   # on a 1 cm page
    print('%.4f' % qovtest.ink_mm((r[x][1] for r in i['rows'][y1:y0]), dpi))
elif cmd == 'alpha':       # alpha of the pixel at (x, y) cm
    i = load(sys.argv[2]); print(at(i, float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[3]))[3])
EOF

# --- the same picture from -dpng and -dpdf --------------------------------
"$BIN/pixmill" -dpng -o pic.png >log 2>&1 || fail "-dpng: $(cat log)"
"$BIN/pixmill" -dpdf -o pic.pdf >log 2>&1 || fail "-dpdf: $(cat log)"
pdftoppm -r 150 pic.pdf pop >/dev/null 2>&1 || fail "pdftoppm cannot read the PDF"
r=$(python3 img.py same pic.png pop-1.ppm) || fail "PDF and PNG differ: $r"
for f in pic.png pop-1.ppm; do
    r=$(python3 img.py colour $f 150 7.5 6 255 127 16) || fail "$f: orange fill is $r"
    r=$(python3 img.py colour $f 150 10 6 51 128 230) || fail "$f: cvtrgb(0.2,0.5,0.9) fill is $r"
    r=$(python3 img.py colour $f 150 1.5 1.5 255 0 0) || fail "$f: clipped red circle is $r"
    r=$(python3 img.py colour $f 150 2.5 3.9 255 255 255) || fail "$f: red outside the clip: $r"
done

# --- sizes, resolution and document facts ------------------------------------
read -r w h depth ctype px py unit <<<"$(python3 img.py info pic.png)"
[ "$w $h $depth $ctype" = "709 472 8 2" ] || fail "12 x 8 cm at 150 dpi is ${w}x$h depth $depth type $ctype"
[ "$px $py $unit" = "5906 5906 1" ] || fail "pHYs at 150 dpi: $px $py $unit"
"$BIN/pixmill" -dpng -hires -o hi.png >/dev/null 2>&1
read -r w h depth ctype px py unit <<<"$(python3 img.py info hi.png)"
[ "$w $h $px" = "1417 945 11811" ] || fail "-hires: ${w}x$h pHYs $px"
"$BIN/pixmill" -dpng -r 96 -transparent -o tr.png >/dev/null 2>&1
read -r w h depth ctype px py unit <<<"$(python3 img.py info tr.png)"
[ "$w $h $ctype $px" = "454 302 6 3780" ] || fail "-r 96 -transparent: ${w}x$h type $ctype pHYs $px"
[ "$(python3 img.py alpha tr.png 96 11.8 7.8)" = 0 ] || fail "-transparent: the paper is not transparent"
[ "$(python3 img.py alpha tr.png 96 7.5 6)" = 255 ] || fail "-transparent: the orange box is not opaque"
info=$(pdfinfo pic.pdf 2>&1)
grep -q 'Page size: *340.157 x 226.772 pts' <<<"$info" || fail "PDF page size: $info"
grep -q '^Title: *pic.pdf' <<<"$info" && grep -q '^Creator: *pixmill' <<<"$info" || fail "PDF metadata: $info"
grep -aq '/FlateDecode' pic.pdf || fail "PDF streams are not compressed"
"$BIN/pixmill" -dpdf >/dev/null 2>&1 && [ -s out.pdf ] || fail "-dpdf does not write out.pdf"

# --- line weights in PNG and PDF at 1200 dpi ----------------------------------
mkdir wt && cd wt || exit 1
printf 'size 1 1\nset lwidth 0\namove 0.1 0.7\nrline 0.8 0\nset lwidth 0.1\namove 0.1 0.3\nrline 0.8 0\n' > w.qov
"$BIN/dviqov" w.qov >/dev/null 2>&1 </dev/null
"$BIN/pixmill" -dpng -r 1200 -o w.png >/dev/null 2>&1
"$BIN/pixmill" -dpdf -o w.pdf >/dev/null 2>&1
pdftoppm -r 1200 w.pdf popw >/dev/null 2>&1
for f in w.png popw-1.ppm; do
    mm=$(python3 ../img.py weight $f 1200 0.5 0.5 0.9)
    python3 -c "import sys; sys.exit(abs($mm - 0.0847) > 0.008)" || fail "$f: width 0 measures $mm mm, not 0.0847"
    mm=$(python3 ../img.py weight $f 1200 0.5 0.1 0.5)
    python3 -c "import sys; sys.exit(abs($mm - 1) > 0.03)" || fail "$f: width 0.1 measures $mm mm, not 1"
done
cd .. || exit 1

# --- refusals ----------------------------------------------------------------
for r in 5 2401 abc ""; do
    out=$("$BIN/pixmill" -dpng -r $r -o r.png 2>&1); rc=$?
    [ $rc = 1 ] && grep -q 'needs a resolution from 10 to 2400' <<<"$out" && [ ! -e r.png ] \
        || fail "-r {$r}: status $rc: $out"
done
out=$("$BIN/pixmill" -dpng -r 10 -o r.png 2>&1) && [ -s r.png ] || fail "-r 10 refused: $out"
# 30 x 30 cm at 2400 dpi is 28346 x 28346 pixels, 3 GiB: refused at once.
mkdir big && cd big || exit 1
printf '\x09\0\0\0\0\0\xf0\x41\0\0\xf0\x41' > out.dvi
out=$("$BIN/pixmill" -dpng -r 2400 -o big.png 2>&1); rc=$?
[ $rc = 1 ] && grep -q 'Unable to create bitmap: .*1 GiB' <<<"$out" && [ "$(ls)" = out.dvi ] \
    || fail "2400 dpi page of 30 x 30 cm: status $rc: $out"
cd .. || exit 1
mkdir ro && chmod a-w ro
targets=nodir/x.out
touch ro/probe 2>/dev/null || targets="ro/x.out $targets"   # (root may write anyway)
rm -f ro/probe 2>/dev/null
for dev in -dpng -dpdf; do
    for o in $targets; do
        out=$("$BIN/pixmill" $dev -o $o 2>&1); rc=$?
        [ $rc = 1 ] && grep -q "Could not open that FILE for output {$o}" <<<"$out" && [ -z "$(find ro -mindepth 1)" ] && [ ! -e nodir ] \
            || fail "$dev -o $o: status $rc: $out"
    done
done

[ $fails = 0 ] && echo "pictures: PNG and PDF agree and keep the page's measures"
exit $((fails > 0))
