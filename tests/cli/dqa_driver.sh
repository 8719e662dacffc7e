#!/bin/bash
# dviqov as a user meets it: Ctrl-C at a question ends the wait, folders
# given where a file is wanted are refused, and big files quote their own
# lines, keep lines of full length and do not run themselves without end.
# Usage: dqa_driver.sh BIN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib.sh"

# asked NAME ARGS SCRIPT: run dviqov with ARGS in a fresh folder holding
# SCRIPT as t.qov, its input a pipe that stays open but sends nothing, and
# press Ctrl-C after a second; it must end within five more seconds with
# status 1, run nothing, and leave its output in $out.
asked() {
    local dir=$work/$1
    mkdir -p "$dir"
    printf '%b' "$3" > "$dir/t.qov"
    mkfifo "$dir/in"
    exec 3<>"$dir/in"
    (cd "$dir" && exec "$BIN/dviqov" $2 <in >out.txt 2>&1) &
    local pid=$! waited=0
    sleep 1
    kill -INT $pid
    while kill -0 $pid 2>/dev/null && [ $waited -lt 50 ]; do sleep 0.1; waited=$((waited + 1)); done
    exec 3>&-
    if kill -0 $pid 2>/dev/null; then
        kill -9 $pid
        fail "$1: still waiting five seconds after Ctrl-C"
        out=
        return
    fi
    wait $pid
    local rc=$?
    out=$(cat "$dir/out.txt")
    [ $rc -eq 1 ] || fail "$1: status $rc, expected 1"
    has "Abort key" "$1"
    [ ! -e "$dir/out.dvi" ] || fail "$1: the script ran (out.dvi written)"
}

asked abort_question "t.qov" 'size 5 5\nbogus\nbox 1 1\n'
has "Abort (Y/N)  [Y] " abort_question
asked name_prompt "" 'size 5 5\n'
has "Enter name of QOV file ? " name_prompt
asked debug_question "t.qov /DEBUG" 'size 5 5\nbox 1 1\n'
has "Debug " debug_question

# Folders where files are wanted: the script, an include, a big file and a
# read channel each say they cannot be used.
d=$work/folders
mkdir -p "$d/d.qov" "$d/sub"
out=$(cd "$d" && "$BIN/dviqov" d.qov </dev/null 2>&1)
rc=$?
[ $rc -eq 1 ] || fail "folder as script: status $rc, expected 1"
has "Unable to open input file {d.qov}" "folder as script"
hasnot "pixmill" "folder as script"
printf 'size 5 5\ninclude sub\nbigfile "sub"\nfopen "sub" f read\n' > "$d/t.qov"
out=$(cd "$d" && echo n | "$BIN/dviqov" t.qov 2>&1)
has "Unable to open input file {sub}" "include of a folder"
has "Unable to open bigfile {sub}" "bigfile of a folder"
has "Can't open {sub}" "fopen of a folder"

# Big files: a line of exactly 189 characters is whole, a longer one is cut
# with a message; a message quotes the big file's own line; /TRACE shows
# each line as "Source | " with no message prefix; a big file that runs
# itself stops nesting with a message.
d=$work/big
mkdir -p "$d"
{
    printf 'amove 1 1\n'
    printf 'aline 2 2%180s\n' ''
    printf 'aline 3 3%181s\n' ''
    printf 'bogus2 x\n'
    printf 'bigfile "b.txt"\n'
} > "$d/b.txt"
printf 'size 5 5\nbigfile "b.txt"\n' > "$d/t.qov"
out=$(cd "$d" && "$BIN/dviqov" t.qov </dev/null 2>&1)
has "Line 3 of bigfile {b.txt} is too long" "big file long line"
hasnot "Line 2 of bigfile" "big file line of 189 characters"
has "=== bogus2 x
3: Unrecognised command verb {BOGUS2}" "big file message echo"
hasnot "[EOB]" "big file message echo"
has "Big files nested more than 9 deep, {b.txt} not run" "big file running itself"
out=$(cd "$d" && "$BIN/dviqov" t.qov /TRACE </dev/null 2>&1)
has "
Source | amove 1 1 
" "big file trace"

# A long script whose include outgrows the table of compiled lines runs:
# the table's large-request notice is no compile error.
d=$work/long
mkdir -p "$d"
{ printf 'size 5 5\ninclude more.qov\n'; for i in $(seq 5000); do echo 'amove 1 1'; done; } > "$d/t.qov"
for i in $(seq 100); do echo 'aline 2 2'; done > "$d/more.qov"
out=$(cd "$d" && "$BIN/dviqov" t.qov </dev/null 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "long script with include: status $rc, expected 0"
hasnot "Abort (Y/N)" "long script with include"

[ $fails -eq 0 ] && echo "dqa_driver: all passed"
exit $((fails > 0))
