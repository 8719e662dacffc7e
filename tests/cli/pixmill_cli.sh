#!/usr/bin/env bash
# pixmill's command line: usage, messages, exit statuses, output files,
# the printer port and the preview without a display.
set -u
source "$(dirname "$0")/lib.sh"
P=$BIN/pixmill
cd "$work" || exit 1

# A 4 x 4 cm page with one line across it.
page() {
    printf '\x09\0\0\0\0\0\x80\x40\0\0\x80\x40'     # size 4 4
    printf '\x01\0\0\0\0\0\x80\x3f\0\0\x80\x3f'     # move 1 1
    printf '\x05\0\0\0\0\0\x40\x40\0\0\x40\x40'     # dline 3 3
}

out=$("$P"); rc=$?
[ $rc = 0 ] && grep -q '^Usage: pixmill' <<<"$out" && grep -q -- '-dpng' <<<"$out" || fail "no arguments: usage, status 0 ($rc)"

out=$("$P" -dlj); rc=$?
[ $rc = 1 ] && [ "$out" = "Unable to open OUT.DVI for input, run DVIQOV first" ] || fail "missing out.dvi ($rc): $out"

: > out.dvi
out=$("$P" -dlj -o e.prt); rc=$?
[ $rc = 1 ] && grep -q 'no size record' <<<"$out" || fail "empty out.dvi ($rc): $out"

page > out.dvi
out=$("$P" -xyz); rc=$?
[ $rc = 0 ] && [ "$(head -1 <<<"$out")" = "Unrecognised qualifier, {-xyz} " ] && grep -q '^Usage' <<<"$out" || fail "-xyz ($rc): $out"

out=$("$P" -nosquash); rc=$?
[ $rc = 0 ] && grep -q '^Usage' <<<"$out" || fail "no device: usage ($rc)"

out=$("$P" -DLJ -HIRES -out pic.prt); rc=$?
[ $rc = 0 ] && grep -q 'Writing output to file {pic.prt}' <<<"$out" && grep -q 'Bitmap image created.' <<<"$out" \
    && [ "$(head -c 9 pic.prt | od -An -c | tr -d ' \n')" = '033E033*t300R' ] || fail "-DLJ -HIRES -out ($rc): $out"

# A file with no dash record draws solid lines: the page's line has ink.
"$P" -dlj -noff -o ink.prt > /dev/null
LC_ALL=C grep -aq $'\033\\*b[1-9][0-9]*W' ink.prt || fail "no dash record: the line was not drawn"

echo keep > pic.qov
out=$("$P" -dlj -o pic.qov); rc=$?
[ $rc = 0 ] && [ "$out" = "Will not erase a .qov file" ] && [ "$(cat pic.qov)" = keep ] || fail ".qov refused ($rc): $out"

# The preview writes NAME.epf from NAME.eps whatever NAME's extension, so
# -o pic.qov neither refuses nor touches pic.qov; without -o it is ".epf".
echo '%!PS-Adobe-3.0 EPSF-3.0' > pic.eps
out=$("$P" -dwp -o pic.qov); rc=$?
[ $rc = 0 ] && grep -q 'Writing output to file {pic.epf} ' <<<"$out" && [ -s pic.epf ] && [ "$(cat pic.qov)" = keep ] \
    || fail "-dwp -o pic.qov ($rc): $out"
echo '%!PS-Adobe-3.0 EPSF-3.0' > .eps
out=$("$P" -dwp); rc=$?
[ $rc = 0 ] && grep -q 'Writing output to file {.epf} ' <<<"$out" && [ -s .epf ] || fail "-dwp alone ($rc): $out"

out=$("$P" -dlj -o); rc=$?
[ $rc = 1 ] && grep -q 'needs a file name' <<<"$out" || fail "-o last ($rc): $out"

out=$("$P" -dlj -o nodir/x.prt); rc=$?
[ $rc = 1 ] && grep -q 'Could not open that FILE for output {nodir/x.prt} ' <<<"$out" || fail "unwritable output ($rc): $out"

# A full disk is in faults.sh (a tmpfs of the scratch folder).

# The printer port is the device file named by QOV_LPT.
: > lp
out=$(QOV_LPT=$work/lp "$P" -dlj); rc=$?
"$P" -dlj -o file.prt > /dev/null
[ $rc = 0 ] && grep -q '^Printing to LPT1 ' <<<"$out" && cmp -s lp file.prt || fail "QOV_LPT port ($rc): $out"
out=$(QOV_LPT=$work/none "$P" -dlj); rc=$?
[ $rc = 1 ] && grep -q "Could not open the printer port {$work/none}" <<<"$out" || fail "missing port ($rc): $out"

# A busy printer (a pipe nobody reads for a while) makes pixmill wait and say so.
if command -v mkfifo >/dev/null; then
    mkdir busy && cd busy || exit 1
    {
        printf '\x09\0\0\0\0\0\x98\x41\0\0\xd8\x41'     # size 19 27
        printf '\x01\0\0\0\0\0\0\0\0\0\0\0'             # move 0 0
        printf '\x02\0\0\0\0\0\x98\x41\0\0\0\0'         # line 19 0
        printf '\x02\0\0\0\0\0\x98\x41\0\0\xd8\x41'     # line 19 27
        printf '\x02\0\0\0\0\0\0\0\0\0\xd8\x41'         # line 0 27
        printf '\x04\0\0\0\x0b\0\0\0'                       # closepath fill
    } > out.dvi
    "$P" -dlj -hires -old -o ref.prt > /dev/null
    mkfifo lp
    exec 3<>lp
    QOV_LPT=$PWD/lp "$P" -dlj -hires -old > busy.log &
    pid=$!
    for i in $(seq 100); do grep -q 'Printer Busy' busy.log && break; sleep 0.2; done
    cat lp > got.prt 3>&- &
    cat_pid=$!
    wait $pid; rc=$?
    exec 3>&-
    wait $cat_pid
    [ $rc = 0 ] && grep -q '^Printer Busy$' busy.log && cmp -s got.prt ref.prt || fail "busy printer ($rc): $(cat busy.log)"
    cd ..
fi

out=$("$P" -dpng); rc=$?
[ $rc = 0 ] && [ "$(head -c 4 out.png | tail -c 3)" = PNG ] || fail "-dpng writes out.png ($rc): $out"
out=$("$P" -dpj -o pj.prt); rc=$?
[ $rc = 0 ] && head -c 40 pj.prt | grep -q 't90R' || fail "-dpj is still the PaintJet ($rc)"

# No display: the graphics error, the key prompt, status 1 at end of input.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$P" -dvt </dev/null 2>/dev/null); rc=$?
[ $rc = 1 ] && grep -q '^Graphics error: .' <<<"$out" && grep -q 'Press any key to halt:$' <<<"$out" || fail "-dvt without display ($rc): $out"

# A run that fails half-way leaves an existing output file as it was, and
# no temporary file beside it.
printf '\x09\0\0\0\x00\x24\x74\x49\x00\x24\x74\x49' > out.dvi    # size 1e6 1e6
echo keep > kept.png
out=$("$P" -dpng -o kept.png); rc=$?
[ $rc = 1 ] && [ "$(cat kept.png)" = keep ] && [ -z "$(ls kept.png.* 2>/dev/null)" ] \
    || fail "failed -dpng run kept the old file ($rc): $out"

[ $fails = 0 ] && echo "pixmill cli: all passed"
exit $fails
