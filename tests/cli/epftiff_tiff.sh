#!/bin/bash
# epftiff's preview read by libtiff's own tools: an earlier-revision file with
# a filled box is turned into fig.epf, its TIFF section is cut out and read by
# tiffinfo and tiffdump, and the decoded strip is compared with the box.
set -u
source "$(dirname "$0")/lib.sh"
fail() { echo "FAIL: $*"; exit 1; }   # stop at the first fault
command -v tiffinfo >/dev/null && command -v tiffdump >/dev/null || { echo "SKIP: libtiff-tools missing"; exit 0; }
cd "$work" || exit 1

# Cells, little-endian: size 19.8 x 19.8 cm (10 dots per cm), setfill 0
# (black), a closed box from (2,2) to (6,4) cm, fill.
i() { case $1 in
        1) printf '\001\000\000\000';; 2) printf '\002\000\000\000';; 4) printf '\004\000\000\000';;
        9) printf '\011\000\000\000';; 10) printf '\012\000\000\000';; 12) printf '\014\000\000\000';;
      esac; }
f() { case $1 in
        0) printf '\000\000\000\000';; 2) printf '\000\000\000\100';; 4) printf '\000\000\200\100';;
        6) printf '\000\000\300\100';; 19.8) printf '\146\146\236\101';;
      esac; }
{
  i 10; f 19.8; f 19.8
  i 9; f 0
  i 1; f 2; f 2; i 2; f 6; f 2; i 2; f 6; f 4; i 2; f 2; f 4; i 4; i 12
} > out.dvi
printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 100 100\n' > fig.eps

out=$("$BIN/epftiff" fig.eps) || fail "epftiff failed: $out"
[ -f fig.epf ] || fail "no fig.epf"
toff=$(od -An -tu4 -j20 -N4 fig.epf | tr -d ' ')
tlen=$(od -An -tu4 -j24 -N4 fig.epf | tr -d ' ')
size=$(stat -c %s fig.epf)
[ $((toff + tlen)) -eq "$size" ] || fail "TIFF section $toff+$tlen does not end the file ($size)"
tail -c +$((toff + 1)) fig.epf > fig.tif

info=$(tiffinfo fig.tif 2>/dev/null) || fail "tiffinfo cannot read the preview"
for want in "Image Width: 200 Image Length: 200" "Bits/Sample: 1" "Compression Scheme: None" \
            "Photometric Interpretation: min-is-black" "Planar Configuration: single image plane" \
            "Software: QOV Tiff output."; do
  grep -qF "$want" <<<"$info" || fail "tiffinfo lacks '$want': $info"
done
dump=$(tiffdump fig.tif 2>/dev/null) || fail "tiffdump cannot read the preview"
for want in "Magic: 0x4949" "ImageWidth (256) SHORT (3) 1<200>" "StripOffsets (273) LONG (4) 1<122>" \
            "Software (305) ASCII (2) 17<QOV Tiff output.\\0>"; do
  grep -qF "$want" <<<"$dump" || fail "tiffdump lacks '$want': $dump"
done

# The decoded strip: 200 rows of 25 bytes from the top; the box covers rows
# 21..40 from the bottom (159..178 from the top), pixels 20..60, ink = 0.
tiffinfo -d fig.tif 2>/dev/null | sed -n '/^Strip 0:/,$p' | tail -n +2 | tr -s ' \n' '\n\n' | grep -v '^$' > bytes
[ "$(wc -l < bytes)" -eq 5000 ] || fail "strip has $(wc -l < bytes) bytes, not 5000"
box="ff ff f0 00 00 00 00 07 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff"
white="ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff"
for r in $(seq 0 199); do
  row=$(sed -n "$((r * 25 + 1)),$((r * 25 + 25))p" bytes | tr '\n' ' ' | sed 's/ $//')
  if [ "$r" -ge 159 ] && [ "$r" -le 178 ]; then want=$box; else want=$white; fi
  [ "$row" = "$want" ] || fail "row $r from the top is '$row', not '$want'"
done
echo "ok: epftiff preview read by libtiff"
