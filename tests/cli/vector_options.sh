#!/bin/bash
# pixmill's -deps and -dsvg options: the usage text, default names, -depson
# still the Epson, the .qov guard, and bad path-code files (reported, the
# picture whole but called incomplete, an old picture kept when there is
# nothing to write).
set -u
source "$(dirname "$0")/lib.sh"
fail() { echo "FAIL: $*"; exit 1; }   # stop at the first fault
cd "$work" || exit 1

# Cells: size 5 x 4 cm, newpath, move 1 1, line 3 2, stroke.
cells() {
  printf '\011\000\000\000\000\000\240\100\000\000\200\100'
  printf '\014\000\000\000\001\000\000\000\000\000\200\077\000\000\200\077'
  printf '\002\000\000\000\000\000\100\100\000\000\000\100\012\000\000\000'
}
cells > out.dvi

out=$("$BIN/pixmill" -xyz 2>&1)
for opt in -deps -dsvg; do
  grep -q -- "^	$opt " <<<"$out" || fail "usage text lacks $opt: $out"
done

out=$("$BIN/pixmill" -DEPS 2>&1) || fail "-DEPS failed: $out"
head -c 23 out.eps | grep -q '^%!PS-Adobe-3.0 EPSF-3.0' || fail "-DEPS wrote no out.eps: $out"
grep -q '^%%BoundingBox: 0 0 142 114$' out.eps || fail "bounding box of a 5 x 4 cm page: $(grep Bounding out.eps)"
out=$("$BIN/pixmill" -dsvg 2>&1) || fail "-dsvg failed: $out"
grep -q 'width="5cm" height="4cm" viewBox="0 0 5 4"' out.svg || fail "-dsvg wrote no out.svg sized in cm"
grep -q '<path d="M1 3L3 2" fill="none" stroke="#000000"' out.svg || fail "the SVG line: $(cat out.svg)"

out=$("$BIN/pixmill" -depson -o e.prt 2>&1) || fail "-depson failed: $out"
grep -q "EPS" <<<"$out" && fail "-depson made an EPS: $out"
[ -s e.prt ] && ! head -c 2 e.prt | grep -q '%!' || fail "-depson wrote no Epson data"
[ "$(head -c 2 e.prt | od -An -tx1 | tr -d ' ')" = "1b4c" ] || fail "e.prt does not start with an Epson line"

out=$("$BIN/pixmill" -deps -o pic.qov 2>&1)
grep -q "Will not erase a .qov file" <<<"$out" || fail "-deps -o pic.qov: $out"
[ -e pic.qov ] && fail "pic.qov was written"

# A record cut short and an unknown code: reported, status 1, and the EPS
# is still whole (Ghostscript renders it without complaint).
{ cells; printf '\010\000\000\000\002\000\000\000\000\000\200\077'; } > out.dvi
out=$("$BIN/pixmill" -deps -o cut.eps 2>&1) && fail "a cut file gave status 0: $out"
for want in "Error in PATH codes in .DVI file 8" "The .DVI file ends inside a record (code 2)" \
            "The picture in {cut.eps} is incomplete"; do
  grep -qF "$want" <<<"$out" || fail "cut file: no '$want' in: $out"
done
tail -n 1 cut.eps | grep -q '^%%EOF$' || fail "cut.eps is not finished"
if command -v gs >/dev/null; then
  r=$(gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=nullpage cut.eps 2>&1) || fail "gs on cut.eps: $r"
  [ -z "$r" ] || fail "gs complained about cut.eps: $r"
fi
out=$("$BIN/pixmill" -dsvg -o cut.svg 2>&1) && fail "a cut file gave status 0 for SVG: $out"
if command -v python3 >/dev/null; then
  python3 -c "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])" cut.svg || fail "cut.svg is not XML"
fi

# A file with no page leaves an existing picture as it was, and no temporary.
echo "old" > keep.svg
printf '\001\000\000\000\000\000\200\077' > out.dvi
out=$("$BIN/pixmill" -dsvg -o keep.svg 2>&1) && fail "a file with no page gave status 0: $out"
grep -q "no size record" <<<"$out" || fail "no page: $out"
[ "$(cat keep.svg)" = "old" ] || fail "keep.svg was changed"
ls keep.svg.* >/dev/null 2>&1 && fail "a temporary file was left: $(ls)"
rm -f out.dvi
out=$("$BIN/pixmill" -deps 2>&1) && fail "no out.dvi gave status 0"
grep -q "Unable to open OUT.DVI for input" <<<"$out" || fail "no out.dvi: $out"
echo "ok"
