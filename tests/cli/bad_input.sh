#!/bin/bash
# Hostile input meets bounds: a loop that never ends answers Ctrl-C (also
# inside a subroutine), calls nested without end stop with a message, a page
# of a million centimetres is refused or squashed, and no input file is ever
# changed. Usage: bad_input.sh BIN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib.sh"

# interrupt NAME SCRIPT: run dviqov on SCRIPT, send Ctrl-C after a second;
# it must end within five more seconds with status 1 and say why.
interrupt() {
    local dir=$work/$1
    mkdir -p "$dir"
    printf '%b' "$2" > "$dir/t.qov"
    (cd "$dir" && exec "$BIN/dviqov" t.qov </dev/null >out.txt 2>&1) &
    local pid=$! waited=0
    sleep 1
    kill -INT $pid
    while kill -0 $pid 2>/dev/null && [ $waited -lt 50 ]; do sleep 0.1; waited=$((waited + 1)); done
    if kill -0 $pid 2>/dev/null; then
        kill -9 $pid
        fail "$1: still running five seconds after Ctrl-C"
        return
    fi
    wait $pid
    local status=$?
    out=$(cat "$dir/out.txt")
    [ "$status" = 1 ] || fail "$1: exit status $status after Ctrl-C, expected 1"
    has "Stopped by the abort key, the picture in out.dvi is incomplete" "$1"
    [ -s "$dir/out.dvi" ] || fail "$1: out.dvi missing after Ctrl-C"
}
interrupt loop 'size 5 5\nn = 0\nuntil n<0\nn = n+1\nnext\n'
interrupt loop_in_sub 'size 5 5\nsub f a\nuntil a<0\na = a+1\nnext\nreturn a\nend sub\nx = f(1)\n'

# Calls nested through a drawing command's arguments end with a message.
mkdir -p "$work/deep"
printf 'size 5 5\nsub r n\nif n>0 then\namove r(n-1) 1\nend if\nreturn n\nend sub\namove r(100000) 1\naline 2 2\n' \
    > "$work/deep/t.qov"
out=$(cd "$work/deep" && timeout 30 "$BIN/dviqov" t.qov </dev/null 2>&1)
status=$?
[ "$status" = 0 ] || fail "deep calls: exit status $status"
has "Subroutine calls nested too deeply (more than 99) in {R}" "deep calls"

# A page of a million centimetres: dviqov refuses it, and pixmill squashes
# or refuses one read from a file, on every device, within bounded time.
mkdir -p "$work/page"
printf 'size 1e6 1e6\namove 1 1\naline 2 2\n' > "$work/page/t.qov"
out=$(cd "$work/page" && timeout 30 "$BIN/dviqov" t.qov </dev/null 2>&1)
has "not a usable page size" "dviqov huge page"
python3 -c '
import struct, sys
sys.stdout.buffer.write(struct.pack("<iff", 9, 1e6, 1e6) + struct.pack("<iff", 1, 1, 1) + struct.pack("<iff", 5, 9e5, 9e5))
' > "$work/page/out.dvi"
before=$(md5sum < "$work/page/out.dvi")
for dev in -depson -dlj -dpj -dpng; do
    out=$(cd "$work/page" && timeout 60 "$BIN/pixmill" $dev -o page.out 2>&1)
    status=$?
    case $status in
        0) has "Squashing onto page" "pixmill $dev huge page" ;;
        1) has "Unable to create bitmap" "pixmill $dev huge page" ;;
        *) fail "pixmill $dev huge page: exit status $status
$out" ;;
    esac
done
[ "$(md5sum < "$work/page/out.dvi")" = "$before" ] || fail "pixmill changed out.dvi"

# The regression inputs the fuzzers found stay harmless in the programs too.
src=$(cd "$2" && pwd)
for f in "$src"/tests/fuzz/regress/script/*.qov; do
    [ -e "$f" ] || continue
    d=$work/reg_$(basename "$f" .qov)
    mkdir -p "$d"
    cp "$f" "$d/t.qov"
    sum=$(md5sum < "$d/t.qov")
    # Ctrl-C after three seconds (some never end by design), killed if that
    # is not answered within five more.
    out=$(cd "$d" && timeout --preserve-status -s INT -k 5 3 "$BIN/dviqov" t.qov </dev/null 2>&1)
    status=$?
    [ "$status" -le 1 ] || fail "$(basename "$f"): exit status $status
$out"
    [[ "$out" != *"Exit handler called"* ]] || fail "$(basename "$f"): fault handler ran
$out"
    [ "$(md5sum < "$d/t.qov")" = "$sum" ] || fail "$(basename "$f"): the script was changed"
done

[ $fails = 0 ] && echo "bad input: all passed"
exit $((fails > 0))
