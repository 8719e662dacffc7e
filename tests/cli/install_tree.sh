#!/bin/bash
# The install target lays the programs, fonts and definitions out under
# PREFIX/lib/qov with links in PREFIX/bin, and the linked programs find
# their files from any folder. A script given by an absolute path is read.
# Usage: install_tree.sh BIN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib.sh"

cmake --install "$BIN/.." --prefix "$work/p" >/dev/null || { echo "FAIL: install"; exit 1; }
for f in lib/qov/dviqov lib/qov/pixmill lib/qov/epftiff lib/qov/dvidump \
         lib/qov/font/font.dat lib/qov/exe/inittex.ini share/man/man1/dviqov.1; do
    [ -e "$work/p/$f" ] || fail "missing $f"
done
for p in dviqov pixmill epftiff dvidump; do
    [ -L "$work/p/bin/$p" ] || fail "no link bin/$p"
done

mkdir -p "$work/run"
cd "$work/run" || exit 1
out=$("$work/p/bin/dviqov" /FONT "$SRC/examples/hello.qov" </dev/null 2>&1)
[ $? = 0 ] || fail "dviqov through the link: $out"
[[ "$out" == *"pixmill"* ]] || fail "no closing hint: $out"
out=$("$work/p/bin/pixmill" -dpng -o hello.png </dev/null 2>&1)
[ $? = 0 ] && [ -s hello.png ] || fail "pixmill through the link: $out"

[ $fails = 0 ] && echo "install tree: all checks passed"
exit $((fails > 0))
