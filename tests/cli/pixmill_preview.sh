#!/usr/bin/env bash
# The -dvt preview windows under a virtual X server. With -raster a
# screenshot of the window must show the printers' raster (paper white, ink
# black, page upright); without it the page fitted into the window, and with
# -watch the picture drawn again when out.dvi is replaced.
set -u
source "$(dirname "$0")/lib.sh"
P=$BIN/pixmill
if ! command -v xvfb-run >/dev/null || ! command -v import >/dev/null || ! command -v compare >/dev/null; then
    echo "SKIP: xvfb-run or ImageMagick missing"
    exit 0
fi
cd "$work" || exit 1
# A 20 x 15 cm page (the preview's own) with a box filled from (5, 5) to (15, 10) cm.
box_dvi() {
    printf '\x09\0\0\0\0\0\xa0\x41\0\0\x70\x41'
    printf '\x01\0\0\0\0\0\xa0\x40\0\0\xa0\x40'
    printf '\x02\0\0\0\0\0\x70\x41\0\0\xa0\x40'
    printf '\x02\0\0\0\0\0\x70\x41\0\0\x20\x41'
    printf '\x02\0\0\0\0\0\xa0\x40\0\0\x20\x41'
    printf '\x04\0\0\0\x0b\0\0\0'
}
box_dvi > out.dvi
cat > run.sh <<EOS
"$P" -dvt -raster > log 2>&1 < /dev/null &
pid=\$!
for i in 1 2 3 4 5 6 7 8 9 10; do sleep 0.5; grep -q 'Bitmap image created' log && break; done
sleep 1
import -window root shot.png
kill \$pid 2>/dev/null
true
EOS
if ! xvfb-run -a -s "-screen 0 640x480x24 -br" bash run.sh; then
    echo "SKIP: the virtual X server did not run"
    exit 0
fi
if grep -q 'Graphics error' log; then
    echo "FAIL: no window under the virtual X server: $(cat log)"
    exit 1
fi
# The window is the white area; crop it and compare with the expected raster:
# raster dots 100..299 across, rows 133..266 from the bottom, i.e. window
# rows 400 - 266 .. 400 - 133.
geom=$(convert shot.png -fuzz 10% -trim -format '%wx%h%O' info:)
case $geom in
    400x400*) ;;
    *) echo "FAIL: window not found in the screenshot ($geom)"; exit 1 ;;
esac
convert shot.png -crop "$geom" +repage win.png
convert -size 400x400 xc:white +antialias -fill black -draw "rectangle 100,134 299,267" want.png
diff=$(compare -metric AE win.png want.png null: 2>&1)
if [ "$diff" != 0 ]; then
    echo "FAIL: the preview differs from the raster in $diff pixels"
    exit 1
fi

# The page fitted into the window; then, with -watch, a box moved to the
# page's lower left quarter (0..10, 0..7.5 cm) after out.dvi is replaced.
box_dvi > out.dvi
cat > run2.sh <<EOS
"$P" -dvt -watch > log2 2>&1 < /dev/null &
pid=\$!
for i in 1 2 3 4 5 6 7 8 9 10; do sleep 0.5; grep -q 'Picture shown' log2 && break; done
sleep 1
import -window root shot1.png
python3 -c '
import struct, sys
def rec(c, *f): return struct.pack("<i", c) + b"".join(struct.pack("<f", v) for v in f)
sys.stdout.buffer.write(rec(9, 20, 15) + rec(1, 0, 0) + rec(2, 10, 0) + rec(2, 10, 7.5) + rec(2, 0, 7.5) + rec(4) + rec(11))
' > new.dvi
mv new.dvi out.dvi
sleep 2
import -window root shot2.png
kill \$pid 2>/dev/null
true
EOS
xvfb-run -a -s "-screen 0 1024x768x24 -br" bash run2.sh || { echo "SKIP: the virtual X server did not run"; exit 0; }
# The page is the white area (ink inside it does not change its bounds).
# ink X Y: 1 when the page point at (X, Y) percent from the top left is dark.
page() {
    geom=$(convert "$1" -fuzz 5% -fill black +opaque white -trim -format '%w %h %X %Y' info:)
    read -r pw ph px py <<<"$geom"
}
ink() {
    local v
    v=$(convert "$shot" -crop "1x1+$((px + pw * $1 / 100))+$((py + ph * $2 / 100))" -format '%[fx:int(255*g)]' info:)
    [ "$v" -lt 64 ]
}
for shot in shot1.png shot2.png; do
    page "$shot"
    # 20 x 15 cm: the page keeps its shape and nearly fills the window.
    if [ "$pw" -lt 600 ] || [ $((pw * 3)) -lt $((ph * 4 - 12)) ] || [ $((pw * 3)) -gt $((ph * 4 + 12)) ]; then
        echo "FAIL: $shot: no page of 20 x 15 cm in the window ($geom): $(cat log2)"
        exit 1
    fi
done
shot=shot1.png; page $shot
ink 50 50 && ink 30 40 && ink 70 60 && ! ink 20 50 && ! ink 50 20 && ! ink 80 80 \
    || { echo "FAIL: the window does not show the box"; exit 1; }
shot=shot2.png; page $shot
ink 10 90 && ink 45 55 && ! ink 55 45 && ! ink 70 60 \
    || { echo "FAIL: the window was not drawn again when out.dvi was replaced"; exit 1; }
echo "preview: the windows show the raster and the page, and follow out.dvi"
