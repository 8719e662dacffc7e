#!/usr/bin/env bash
# The -dvt preview window under a virtual X server: a screenshot of the
# window must show the raster (paper white, ink black, page upright).
set -u
BIN=$1
P=$BIN/pixmill
if ! command -v xvfb-run >/dev/null || ! command -v import >/dev/null || ! command -v compare >/dev/null; then
    echo "SKIP: xvfb-run or ImageMagick missing"
    exit 0
fi
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T" || exit 1
# A 20 x 15 cm page (the preview's own) with a box filled from (5, 5) to (15, 10) cm.
{
    printf '\x09\0\0\0\0\0\xa0\x41\0\0\x70\x41'
    printf '\x01\0\0\0\0\0\xa0\x40\0\0\xa0\x40'
    printf '\x02\0\0\0\0\0\x70\x41\0\0\xa0\x40'
    printf '\x02\0\0\0\0\0\x70\x41\0\0\x20\x41'
    printf '\x02\0\0\0\0\0\xa0\x40\0\0\x20\x41'
    printf '\x04\0\0\0\x0b\0\0\0'
} > out.dvi
cat > run.sh <<EOS
"$P" -dvt > log 2>&1 < /dev/null &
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
echo "preview: the window shows the raster"
