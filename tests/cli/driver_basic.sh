#!/bin/bash
# dviqov's driver as a user meets it: the name prompt, options, missing and
# refused input, continuation lines, includes and the abort question.
# Usage: driver_basic.sh BIN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib.sh"
DVIQOV=$BIN/dviqov

# run NAME INPUT ARGS...: run dviqov in a fresh folder $work/NAME (files
# already written there stay), stdin from INPUT; sets out and status.
run() {
    local dir=$work/$1 input=$2
    shift 2
    mkdir -p "$dir"
    out=$(cd "$dir" && printf '%b' "$input" | timeout 20 "$DVIQOV" "$@" 2>&1)
    status=$?
}
want_status() { [ "$status" = "$1" ] || fail "$2: exit status $status, expected $1"; }

# The prompt: end of input stops with a message instead of asking again.
run prompt_eof ""
has "Enter name of QOV file ? " "prompt"
has "No QOV file named" "prompt at end of input"
want_status 1 "prompt at end of input"

# Empty answers ask again; a name without '.' gets .qov.
mkdir -p "$work/prompt"; printf '! only a comment\n' >"$work/prompt/pic.qov"
run prompt "\n\npic\n"
[ "$(grep -o 'Enter name' <<<"$out" | wc -l)" = 3 ] || fail "prompt repeats on empty lines: $out"
want_status 0 "prompt with a name"

# Comments and blank lines only: nothing to report, success.
mkdir -p "$work/plain"; printf '! a comment\n\n   \n\t! indented\n' >"$work/plain/pic.qov"
run plain "" pic /out=X.DVI /PRINT /nocolor
hasnot "Unrecognised" "accepted options"
hasnot "Abort (Y/N)" "clean script"
want_status 0 "clean script"

# A name with a '.' is kept as it is; an unknown option is reported.
mkdir -p "$work/ext"; printf '! x\n' >"$work/ext/pic.txt"
run ext "" pic.txt /BOGUS
has "Unrecognised qualifier {/BOGUS} " "unknown option"
hasnot "does not exist" "name with extension"

# A script that does not exist: message, failure, no out.dvi.
run missing "" nope
has "Input file does not exist (nope.qov) " "missing script"
want_status 1 "missing script"
[ -e "$work/missing/out.dvi" ] && fail "missing script wrote out.dvi"

# An empty script runs the default page and succeeds.
mkdir -p "$work/empty"; : >"$work/empty/e.qov"
run empty "" e.qov
want_status 0 "empty script"

# Continuation: the '&' is removed and the next line appended; a Ctrl-Z
# line is empty.
mkdir -p "$work/cont"; printf '! a &\n b\n\032 junk\n' >"$work/cont/c.qov"
run cont "" c /trace
has "Source | ! a  b " "continuation"
has "Source |  " "Ctrl-Z line"
hasnot "junk" "Ctrl-Z line"

# Over-long lines and NUL bytes are refused naming file and line; the
# default answer to the abort question runs nothing and reports failure.
mkdir -p "$work/long"
{ printf '! first\n! '; head -c 250 /dev/zero | tr '\0' x; printf '\n'; } >"$work/long/l.qov"
run long "" l
has "Line longer than 199 characters in {l.qov} line 2 " "long line"
has "Abort (Y/N)  [Y] " "abort question"
want_status 1 "abandoned run"
[ -e "$work/long/out.dvi" ] && fail "abandoned run wrote out.dvi"
mkdir -p "$work/nul"; printf '! ok\n! bin\0ary\n' >"$work/nul/n.qov"
run nul "n\n" n
has "Binary data (NUL byte) in {n.qov} line 2 " "NUL byte"
want_status 0 "answering n runs the script"

# Includes: lines of the included file are compiled in place.
mkdir -p "$work/inc"
printf '! m1\ninclude inc.qov\n! m3\n' >"$work/inc/m.qov"
printf '! i1\n! i2\n' >"$work/inc/inc.qov"
run inc "" m /TRACE
want=$'Source | ! m1 \nSource | include inc.qov \nSource | ! i1 \nSource | ! i2 \nSource | ! m3 '
[[ "$out" == *"$want"* ]] || fail "include order:
$out"
want_status 0 "include"

# A missing include file is reported with the reason.
mkdir -p "$work/noinc"; printf 'include gone.qov\n' >"$work/noinc/m.qov"
run noinc "" m
has "Unable to open input file {gone.qov} " "missing include"
has "Reason: No such file or directory" "missing include reason"
want_status 1 "missing include"

# A file including itself stops at the nesting limit.
mkdir -p "$work/self"; printf '! again\ninclude self.qov\n' >"$work/self/self.qov"
run self "" self
has "Include files nested more than 9 deep" "self include"
want_status 1 "self include"

# Unknown commands: echoed source, numbered message, abort question.
mkdir -p "$work/unk"; printf '! fine\nfrobnicate 1 2\n' >"$work/unk/u.qov"
run unk "" u
has "=== frobnicate 1 2" "source echo"
has "2: " "line prefix"
has "Abort (Y/N)  [Y] " "abort question after unknown command"
want_status 1 "unknown command, default answer"

if [ "$fails" -gt 0 ]; then
    echo "$fails failure(s)"
    exit 1
fi
echo "all driver checks passed"
