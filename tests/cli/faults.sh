#!/bin/bash
# Faults of the file system and endless input: every output is either the
# whole new file or the untouched old one, failures end with status 1 and a
# message, and input without end is stopped within bounds.
# Usage: faults.sh BIN_DIR SOURCE_DIR
# Everything happens in a scratch folder; no output is ever aimed at /dev.
set -u
source "$(dirname "$0")/lib.sh"
mounted=
cleanup() {
    jobs -p | xargs -r kill 2>/dev/null
    [ -n "$mounted" ] && umount "$work/mnt"
    rm -rf "$work"
}
trap cleanup EXIT
sum() { md5sum < "$1"; }
# No temporary file of the output rule left in folder $1.
no_temp() {
    local left
    left=$(cd "$1" && ls -A | grep -E '\.[A-Za-z0-9]{6}$')
    [ -z "$left" ] || fail "$2: temporary files left: $left"
}

small='size 5 5\namove 1 1\naline 3 3\nbox 1 1 fill red\n'
# A picture of about N records (each move and line 12 bytes).
lines() { printf 'size 10 10\nfor i = 1 to %d\namove rnd(10) rnd(10)\naline rnd(10) rnd(10)\nnext i\n' "$1"; }
endless='size 10 10\nn = 0\nuntil n<0\nn = n+1\namove 1 1\naline 2 2\nnext\n'
devices="-depson -dlj -dpj -dpng -dpdf -deps -dsvg -dwp"
# -o argument for a device (-dwp writes NAME.epf beside NAME.eps) and the file written.
oarg() { if [ "$1" = -dwp ]; then echo "$2.eps"; else echo "$2"; fi; }
ofile() { if [ "$1" = -dwp ]; then echo "$2.epf"; else echo "$2"; fi; }

mkdir -p "$work/pic"
cd "$work/pic" || exit 1
printf "$small" > t.qov
"$BIN/dviqov" t.qov >/dev/null </dev/null || fail "small picture"
old=$(sum out.dvi)
cp out.dvi "$work/small.dvi"   # each part starts from this copy

# --- Outputs: the old file's mode kept, links written through, inputs refused,
# names of any length.
cd "$work/pic"
chmod 640 out.dvi
"$BIN/dviqov" t.qov >/dev/null </dev/null
[ "$(stat -c %a out.dvi)" = 640 ] || fail "out.dvi mode not kept: $(stat -c %a out.dvi)"
mkdir -p real && echo old > real/x.png && ln -s real/x.png link.png
"$BIN/pixmill" -dpng -o link.png >/dev/null
[ -L link.png ] && [ "$(head -c 4 real/x.png | tail -c 3)" = PNG ] || fail "-o through a symbolic link"
for name in out.dvi link.dvi; do
    [ $name = link.dvi ] && ln -s out.dvi link.dvi
    out=$("$BIN/pixmill" -dpng -o $name 2>&1)
    [ $? = 1 ] || fail "pixmill -dpng -o $name: status not 1"
    has "Will not write the picture over its own input" "pixmill -o $name"
done
[ "$(sum out.dvi)" = "$old" ] || fail "pixmill -o out.dvi changed its input"
long=$work/pic
for i in $(seq 1 25); do long=$long/folder_with_a_rather_long_name_number_$i; done
mkdir -p "$long"
"$BIN/pixmill" -dlj -o "$long/pic.prt" >/dev/null
[ -s "$long/pic.prt" ] || fail "output path of ${#long} bytes not written"
no_temp "$work/pic" "outputs"

# --- -o a FIFO for every device, and out.dvi a FIFO: the bytes arrive, the
# node stays a FIFO.
mkdir -p "$work/fifo" && cd "$work/fifo"
cp "$work/small.dvi" out.dvi && echo '%!PS-Adobe-3.0 EPSF-3.0' > f.eps
for dev in $devices; do
    f=$(ofile $dev f)
    rm -f "$f" && mkfifo "$f"
    timeout 20 cat "$f" > got &
    timeout 20 "$BIN/pixmill" $dev -o "$(oarg $dev f)" >/dev/null
    st=$?
    wait
    [ $st = 0 ] || fail "pixmill $dev -o FIFO: status $st"
    [ -p "$f" ] || fail "pixmill $dev -o FIFO: the FIFO was replaced"
    [ -s got ] || fail "pixmill $dev -o FIFO: no bytes arrived"
done
# -o naming pixmill's own standard output (/proc/self/fd/1, which is what
# /dev/stdout links to), here a FIFO of the scratch folder: the picture
# arrives whole, with pixmill's messages on standard error, not among its bytes.
rm -f so.fifo && mkfifo so.fifo
for dev in -depson -dlj -dpj -dpng -dpdf -deps -dsvg; do
    timeout 20 cat so.fifo > piped &
    timeout 20 "$BIN/pixmill" $dev -o /proc/self/fd/1 2>msg.txt </dev/null >so.fifo
    st=$?
    wait
    [ $st = 0 ] || fail "pixmill $dev -o its standard output: status $st"
    [ -p so.fifo ] || fail "pixmill $dev -o its standard output: the FIFO was replaced"
    "$BIN/pixmill" $dev -o 1 >/dev/null 2>&1 </dev/null
    grep -q "Writing output" msg.txt || fail "pixmill $dev -o its standard output: messages not on standard error"
    # the file "1" has the PDF title of /proc/self/fd/1; the vector pictures
    # name their file in the title, the PDF gives its date
    grep -aiv -e CreationDate -e title piped > a; grep -aiv -e CreationDate -e title 1 > b
    cmp -s a b || fail "pixmill $dev -o its standard output: the picture differs from the file"
done
rm -f out.dvi && mkfifo out.dvi && printf "$small" > t.qov
timeout 20 cat out.dvi > got &
timeout 20 "$BIN/dviqov" t.qov >/dev/null </dev/null || fail "dviqov with out.dvi a FIFO"
wait
[ -p out.dvi ] && [ "$(sum got)" = "$old" ] || fail "dviqov to a FIFO: the picture did not arrive whole"

# --- A full disk (a small tmpfs; skipped where none can be mounted). Every
# program run here has a time limit, so the tmpfs is always unmounted.
mkdir -p "$work/mnt"
if mount -t tmpfs -o size=2m tmpfs "$work/mnt" 2>/dev/null; then
    mounted=1
    m=$work/mnt
    # out.dvi: the run stops with the reason, the old picture stays.
    mkdir -p "$m/d" && cd "$m/d" && cp "$work/small.dvi" out.dvi && lines 200000 > t.qov
    out=$(timeout 60 "$BIN/dviqov" t.qov 2>&1 </dev/null)
    [ $? = 1 ] || fail "full disk out.dvi: status not 1"
    has "Unable to write OUT.DVI (No space left on device)" "full disk out.dvi"
    has "older file left in place" "full disk out.dvi"
    [ "$(sum out.dvi)" = "$old" ] || fail "full disk: old out.dvi changed"
    no_temp "$m/d" "full disk out.dvi"
    # Old outputs of every device and the text definitions, then the disk filled.
    cd "$work/pic"
    for dev in $devices; do echo "old $dev" > "$m/$(ofile $dev x${dev#-d})"; done
    for dev in $devices; do [ $dev = -dwp ] && echo '%!PS-Adobe-3.0 EPSF-3.0' > "$m/xwp.eps"; done
    mkdir -p "$work/inst" "$m/exe" && cp "$BIN/dviqov" "$work/inst/" && ln -s "$BIN/font" "$work/inst/font"
    cp "$BIN/exe/inittex.ini" "$m/exe/" && ln -s "$m/exe" "$work/inst/exe"
    ini=$(sum "$m/exe/inittex.ini")
    dd if=/dev/zero of="$m/filler" bs=4k 2>/dev/null
    for dev in $devices; do
        f=$m/$(ofile $dev x${dev#-d})
        before=$(sum "$f")
        out=$(timeout 60 "$BIN/pixmill" $dev -o "$(oarg $dev "$m/x${dev#-d}")" 2>&1)
        [ $? = 1 ] || fail "full disk pixmill $dev: status not 1
$out"
        [ $dev = -dwp ] || grep -q 'Error writing output file' <<<"$out" || fail "full disk pixmill $dev: no write error message
$out"
        [ "$(sum "$f")" = "$before" ] || fail "full disk pixmill $dev: old output changed"
    done
    no_temp "$m" "full disk pixmill"
    # A file channel.
    mkdir -p "$work/chan" && cd "$work/chan"
    printf 'size 5 5\nfopen "%s/w.txt" f write\nfor i = 1 to 20000\nfwriteln f i "a line of text"\nnext i\nfclose f\n' "$m" > t.qov
    out=$(timeout 60 "$BIN/dviqov" t.qov 2>&1 </dev/null)
    [ $? = 1 ] || fail "full disk channel: status not 1"
    has "Unable to write {$m/w.txt}: No space left on device" "full disk channel"
    # \presave: the saved definitions stay whole.
    printf 'size 5 5\ntext \\def\\qq{x}\\presave\n' > p.qov
    out=$(timeout 60 "$work/inst/dviqov" p.qov 2>&1 </dev/null)
    [ $? = 1 ] || fail "full disk presave: status not 1"
    has "Could not write inittex.ini (No space left on device)" "full disk presave"
    [ "$(sum "$m/exe/inittex.ini")" = "$ini" ] || fail "full disk presave: inittex.ini changed"
    no_temp "$m/exe" "full disk presave"
    cd "$work" && umount "$m" && mounted=
else
    echo "no tmpfs could be mounted: full-disk cases skipped"
fi

# --- kill -9, TERM and HUP in the middle of a large run leave the old
# out.dvi byte for byte (only kill -9 cannot remove its temporary file).
mkdir -p "$work/kill" && cd "$work/kill"
printf "$endless" > t.qov
for sig in KILL TERM HUP; do
    cp "$work/small.dvi" out.dvi && rm -f out.dvi.??????
    "$BIN/dviqov" t.qov >/dev/null 2>&1 </dev/null &
    pid=$!
    for _ in $(seq 1 100); do
        [ "$(cat out.dvi.?????? 2>/dev/null | head -c 2000000 | wc -c)" -ge 2000000 ] && break
        sleep 0.1
    done
    kill -$sig $pid
    wait $pid 2>/dev/null
    [ "$(sum out.dvi)" = "$old" ] || fail "$sig during a run: old out.dvi changed"
    [ $sig = KILL ] || no_temp . "$sig during a run"
done
rm -f out.dvi.??????
# pixmill interrupted: the old output stays, no temporary file.
lines 300000 > big.qov && "$BIN/dviqov" big.qov >/dev/null </dev/null
echo old > x.prt
timeout -s INT 0.3 "$BIN/pixmill" -dlj -hires -o x.prt >/dev/null
st=$?
[ $st = 0 ] || { [ "$(cat x.prt)" = old ] || fail "pixmill interrupted: old output changed"; }
no_temp . "pixmill interrupted"

# --- Two runs in one folder at once: each result is a whole picture.
mkdir -p "$work/two" && cd "$work/two"
lines 60000 > a.qov
printf 'size 8 8\nfor i = 1 to 60000\namove 1 1\nbox 2 2 fill blue\nnext i\n' > b.qov
"$BIN/dviqov" a.qov >/dev/null </dev/null && sa=$(sum out.dvi)
"$BIN/dviqov" b.qov >/dev/null </dev/null && sb=$(sum out.dvi)
for round in 1 2 3; do
    "$BIN/dviqov" a.qov >/dev/null </dev/null &
    "$BIN/dviqov" b.qov >/dev/null </dev/null &
    wait
    s=$(sum out.dvi)
    [ "$s" = "$sa" ] || [ "$s" = "$sb" ] || fail "two runs at once (round $round): out.dvi is neither picture"
    "$BIN/dvidump" out.dvi >/dev/null || fail "two runs at once: dvidump does not read out.dvi"
done
no_temp . "two runs at once"

# --- A picture past the size limit stops, and what was drawn is kept whole.
cd "$work/kill"
out=$(timeout 30 "$BIN/dviqov" t.qov /MAXDVI=64K 2>&1 </dev/null)
[ $? = 1 ] || fail "/MAXDVI=64K: status not 1"
has "Picture larger than 64 KiB, stopped" "size limit"
[[ "$out" == *"the picture in out.dvi is incomplete "* ]] || fail "size limit: last line"
[ "$(stat -c %s out.dvi)" -le 65536 ] && "$BIN/dvidump" out.dvi >/dev/null || fail "size limit: out.dvi cut badly"
# It is cut at the end of the last run of records (at most 108 cells) that fits.
[ "$(stat -c %s out.dvi)" -gt $((65536 - 108 * 4)) ] || fail "size limit: out.dvi cut short of the limit"

# --- Endless input through a FIFO: every reader stops within a few seconds,
# having read less than 100 MB, with a message and status 1.
mkdir -p "$work/end" && cd "$work/end"
# feed FIFO TEXT: write TEXT into FIFO until its reader leaves (at most 200 MB
# or 20 s); the bytes written go to FIFO.count.
feed() {
    python3 - "$1" "$2" <<'EOF' &
import sys, time
name, text = sys.argv[1], sys.argv[2].encode().decode('unicode_escape').encode('latin-1')
block, n, t0 = text * (65536 // len(text) + 1), 0, time.time()
try:
    with open(name, 'wb', buffering=0) as f:
        while n < 200 << 20 and time.time() - t0 < 20:
            n += f.write(block)
except BrokenPipeError:
    pass
open(name + '.count', 'w').write(str(n))
EOF
}
reader_case() {  # NAME SCRIPT MESSAGE [FIFO_NAME]
    local fifo=${4:-ff.dat}
    rm -f "$fifo" "$fifo.count" && mkfifo "$fifo"
    printf "$2" > t.qov
    feed "$fifo" aaaaaaaaaaaaaaa
    local t0=$SECONDS script=t.qov
    [ "$fifo" = ff.qov ] && script=ff.qov   # the script itself is the FIFO
    # The output is kept to its start: a reader without bound would echo
    # all it read.
    timeout 20 /usr/bin/time -f 'peak %M' "$BIN/dviqov" $script >log 2>&1 </dev/null
    local st=$?
    out=$(head -c 20000 log; tail -c 100 log)
    wait
    [ $st = 1 ] || fail "$1: status $st"
    [ $((SECONDS - t0)) -le 10 ] || fail "$1: took $((SECONDS - t0)) s"
    has "$3" "$1"
    local n; n=$(cat "$fifo.count" 2>/dev/null || echo 0)
    [ "$n" -lt $((100 << 20)) ] || fail "$1: read $n bytes"
    local peak=${out##*peak }
    [ "${peak//[0-9]/}" = "" ] && [ "$peak" -lt 300000 ] || fail "$1: peak memory $peak KB"
}
if [ -x /usr/bin/time ]; then
    reader_case script '' "Line longer than 1 MB (the rest of the file is not read) in {ff.qov} line 1" ff.qov
    reader_case include 'size 5 5\ninclude ff.dat\n' "Line longer than 1 MB (the rest of the file is not read) in {ff.dat}"
    reader_case bigfile 'size 5 5\nbigfile ff.dat\n' "Line 1 of bigfile {ff.dat} is longer than 1 MB"
    reader_case fread 'size 5 5\nfopen "ff.dat" f read\nuntil eof(f)\nfread f x$\nnext\n' "Line longer than 1 MB in {ff.dat}"
    reader_case data 'size 5 5\nbegin graph\ndata ff.dat\nend graph\n' "Data line longer than 1 MB in {ff.dat} line 1, refused"
    reader_case "d1 bigfile" 'size 5 5\nbegin graph\nxaxis min 0 max 1\nyaxis min 0 max 1\nd1 bigfile ff.dat line\nend graph\n' "Data line longer than 1 MB in {ff.dat} line 1, refused"
else
    echo "no /usr/bin/time: endless-input cases skipped"
fi
# Lines without values for ever: fread answers Ctrl-C.
rm -f ff.dat && mkfifo ff.dat
printf 'size 5 5\nfopen "ff.dat" f read\nfread f x\n' > t.qov
feed ff.dat '\n'
out=$(timeout --preserve-status -s INT -k 5 1 "$BIN/dviqov" t.qov 2>&1 </dev/null)
[ $? = 1 ] || fail "fread of empty lines: not stopped by Ctrl-C"
has "Stopped by the abort key" "fread of empty lines"
wait

# --- Long lines are refused once, quoted once and briefly.
mkdir -p "$work/long" && cd "$work/long"
python3 -c "
import sys
open('two.qov','w').write('size 5 5\n' + 'amove 1 1 ' * 210000 + '\naline 2 2\n')
open('half.qov','w').write('size 5 5\n' + 'a' * 500000 + '\naline 2 2\n')"
timeout 20 "$BIN/dviqov" two.qov >log 2>&1 </dev/null
[ $? = 1 ] || fail "2 MB line: status not 1"
out=$(head -c 20000 log)
has "2: Line longer than 1 MB (the rest of the file is not read) in {two.qov} line 2" "2 MB line"
[ ${#out} -lt 2000 ] || fail "2 MB line: ${#out} bytes of messages"
out=$(printf 'n\n' | "$BIN/dviqov" half.qov 2>&1)
has "Line longer than 199 characters in {half.qov} line 2" "500 KB line"
[ "$(grep -c '^===' <<< "$out")" = 1 ] || fail "500 KB line echoed more than once"
echo_line=$(grep '^===' <<< "$out")
[ ${#echo_line} -le 210 ] && [[ "$echo_line" == *"…" ]] || fail "500 KB line: echo not cut to 200 characters"

# --- A byte-order mark before a script, an include, a big file and a
# channel file changes nothing.
mkdir -p "$work/bom" && cd "$work/bom"
bom=$'\xEF\xBB\xBF'
printf '2 3\n' > v.dat
printf 'amove 2 2\n' > inc.qov
printf 'aline 3 1\n' > big.qov
plain='size 5 5\ninclude inc.qov\nbigfile big.qov\nfopen "v.dat" f read\nfread f x y\naline x y\n'
printf "$plain" > t.qov && "$BIN/dviqov" t.qov >/dev/null </dev/null && want=$(sum out.dvi)
for f in v.dat inc.qov big.qov t.qov; do
    { printf '%s' "$bom"; cat "$f"; } > "$f.new" && mv "$f.new" "$f"
    rm -f out.dvi
    out=$("$BIN/dviqov" t.qov 2>&1 </dev/null)
    [ $? = 0 ] && [[ "$out" != *"=== "* ]] || fail "byte-order mark before $f: $out"
    [ "$(sum out.dvi)" = "$want" ] || fail "byte-order mark before $f: another picture"
done

[ $fails = 0 ] && echo "faults: all passed"
exit $((fails > 0))
