#!/bin/bash
# Memory of pixmill: -deps and -dsvg write a picture of millions of segments
# (one long path stroked and filled, a long run of direct lines) in a small,
# fixed amount of memory, and the files are whole; a picture that needs more
# memory than there is ends with the memory message and status 1, never a
# crash. Sanitizer builds are skipped: their memory is not the program's.
set -u
source "$(dirname "$0")/lib.sh"
fail() { echo "FAIL: $*"; exit 1; }   # stop at the first fault
need python3 /usr/bin/time
ldd "$BIN/pixmill" 2>/dev/null | grep -q libasan && { echo "SKIP: sanitizer build"; exit 0; }
cd "$work" || exit 1

cat > mk.py <<'EOF'
import struct, sys
out = open('out.dvi', 'wb')
def rec(code, *f): out.write(struct.pack('<i' + 'f' * len(f), code, *f))
if sys.argv[1] == 'long':
    # 1.5 million path elements, stroked and filled, then 1 million direct lines.
    rec(9, 20.0, 20.0); rec(6, 0.0); rec(1, 1.0, 1.0)
    zig = b''.join(struct.pack('<iff', 2, 1.0 + (i % 2), 1.0 + i * 1e-5) for i in range(1000))
    for k in range(1500): out.write(zig)
    rec(10); rec(11); rec(12)
    zag = b''.join(struct.pack('<iff', 5, 10.0 + (i % 2), 1.0 + i * 1e-5) for i in range(1000))
    for k in range(1000): out.write(zag)
else:
    # A fill whose 200 000 edges each cross the whole page: the printers'
    # raster would need about 1.3 GB for its rows.
    rec(9, 19.0, 27.0); rec(1, 1.0, 1.0)
    zig = b''.join(struct.pack('<iff', 2, 1.0 + i * 1e-4, 26.0 if i % 2 else 1.0) for i in range(1000))
    for k in range(200): out.write(zig)
    rec(11)
EOF

python3 mk.py long || fail "cannot write the long picture"
for dev in eps svg; do
  /usr/bin/time -o rss -f %M "$BIN/pixmill" -d$dev -o pic.$dev >log 2>&1 || fail "-d$dev failed: $(tail -3 log)"
  kb=$(tail -1 rss)
  [ "$kb" -lt 40000 ] || fail "-d$dev used $kb KB for a picture of 2.5 million segments"
  end=$(tail -c 7 pic.$dev)
  case $dev in
    eps) [ "$end" = "%%EOF" ] || [ "$(tail -n 1 pic.eps)" = "%%EOF" ] || fail "pic.eps is not whole" ;;
    svg) [ "$(tail -n 1 pic.svg)" = "</svg>" ] || fail "pic.svg is not whole" ;;
  esac
done
n=$(grep -c ' l$' pic.eps)
[ "$n" -ge 4000000 ] || fail "pic.eps has $n lines, not the 1.5 million of each use of the path and the run"

python3 mk.py wide || fail "cannot write the wide fill"
echo "old" > pic.prt
out=$(ulimit -v 400000; "$BIN/pixmill" -dlj -o pic.prt 2>&1)
st=$?
[ $st = 1 ] || fail "out of memory gave status $st: $(tail -3 <<<"$out")"
grep -q "Memory allocation failure" <<<"$out" || fail "out of memory said: $(tail -3 <<<"$out")"
[ "$(cat pic.prt)" = "old" ] || fail "the old output was not kept"
ls pic.prt.* >/dev/null 2>&1 && fail "a temporary file was left: $(ls)"
echo "ok"
