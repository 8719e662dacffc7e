#!/bin/bash
# The example gallery renders cleanly: every examples/*.qov runs through
# examples/render without printing a message (beyond dviqov's closing hint),
# and every picture it makes has ink on it (a PNG that is not all white).
# Usage: gallery_render.sh BIN_DIR SOURCE_DIR
set -u
BIN=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
fails=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

out=$(bash "$SRC/examples/render" "$BIN" "$work/gallery" 2>&1)
status=$?
[ $status = 0 ] || fail "examples/render ended with status $status:
$out"

# Decode each PNG (8-bit RGB or grey, any filter) and look for a pixel that
# is not white.
check_png() {
    python3 - "$1" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
if data[:8] != b'\x89PNG\r\n\x1a\n':
    sys.exit("not a PNG")
pos, idat, w, h, depth, ctype = 8, b'', 0, 0, 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
if depth != 8 or ctype not in (0, 2, 6):
    sys.exit("unexpected PNG layout depth %d colour type %d" % (depth, ctype))
bpp = {0: 1, 2: 3, 6: 4}[ctype]
raw = zlib.decompress(idat)
stride = w * bpp
prev = bytearray(stride)
for y in range(h):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    for i in range(stride):
        if (ctype != 6 or i % 4 != 3) and line[i] != 255:
            sys.exit(0)
    prev = line
sys.exit("blank: every pixel is white")
EOF
}

n=0
for f in "$SRC"/examples/*.qov; do
    name=$(basename "$f" .qov)
    png=$work/gallery/$name.png
    n=$((n + 1))
    if [ ! -s "$png" ]; then
        fail "$name: no picture made"
        continue
    fi
    why=$(check_png "$png" 2>&1) || fail "$name: $why"
done
[ $n -ge 15 ] || fail "only $n example scripts in examples/ (the gallery wants at least 15)"

[ $fails = 0 ] && echo "gallery: $n pictures rendered cleanly"
[ $fails = 0 ]
