#!/bin/bash
# The example gallery renders cleanly: every examples/*.qov runs through
# examples/render without printing a message (beyond dviqov's closing hint),
# and every picture it makes has ink on it (a PNG that is not all white).
# Usage: gallery_render.sh BIN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib.sh"

out=$(bash "$SRC/examples/render" "$BIN" "$work/gallery" 2>&1)
status=$?
[ $status = 0 ] || fail "examples/render ended with status $status:
$out"

# Decode each PNG (8-bit RGB or grey, any filter) and look for a pixel that
# is not white.
check_png() {
    python3 - "$1" <<'EOF'
import sys
from qovtest import open_png
try:
    pic, lines = open_png(sys.argv[1])
except ValueError as e:
    sys.exit(str(e))
if pic.depth != 8 or pic.ctype not in (0, 2, 6):
    sys.exit("unexpected PNG layout depth %d colour type %d" % (pic.depth, pic.ctype))
for line in lines:
    for i in range(len(line)):
        if (pic.ctype != 6 or i % 4 != 3) and line[i] != 255:
            sys.exit(0)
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
