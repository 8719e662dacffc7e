#!/bin/bash
# dviqov /WATCH: out.dvi is written again within a second of saving the
# script, a file it includes or a data file its graph reads; Ctrl-C ends
# the watch at once with status 0. Usage: dviqov_watch.sh BIN_DIR
set -u
source "$(dirname "$0")/lib.sh"
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'size 6 6\ninclude part.inc\nbegin graph\nsize 6 4\ndata d.dat\nd1 line\nend graph\n' > w.qov
printf 'amove 1 1\naline 2 2\n' > part.inc
printf '1 1\n2 4\n3 9\n' > d.dat
"$BIN/dviqov" /WATCH w.qov </dev/null >log 2>&1 &
pid=$!
# wait_for N: until the log holds N "Watching" lines (at most 3 seconds).
wait_for() {
    for _ in $(seq 30); do
        [ "$(grep -c '^Watching {w.qov}' log)" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
wait_for 1 || fail "no first run: $(cat log)"
grep -q 'Watching {w.qov} and 2 files it reads' log || fail "the included and data files are not watched: $(cat log)"
n=1
for f in part.inc d.dat w.qov; do
    before=$(md5sum < out.dvi)
    sleep 0.05
    case $f in
        part.inc) echo 'aline 3 1' >> part.inc ;;
        d.dat) echo '4 16' >> d.dat ;;
        w.qov) echo 'box 1 1' >> w.qov ;;
    esac
    n=$((n + 1))
    wait_for $n || fail "saving $f did not run the script again within three seconds"
    [ "$(md5sum < out.dvi)" != "$before" ] || fail "out.dvi unchanged after saving $f"
done
kill -INT $pid
for _ in $(seq 20); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
    fail "still watching two seconds after Ctrl-C"
else
    wait $pid; rc=$?
    [ $rc = 0 ] && grep -q '^Watching ended' log || fail "Ctrl-C: status $rc: $(tail -3 log)"
fi
[ $fails = 0 ] && echo "watch: every saved file runs the script again"
exit $((fails > 0))
