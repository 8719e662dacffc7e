# Start of every whole-program test, sourced by the test with its own
# arguments (BIN_DIR [SOURCE_DIR]): BIN and SRC as absolute paths, a scratch
# folder $work removed when the test ends, PYTHONPATH leading to qovtest.py
# beside this file, and the helpers below. A test that needs more cleaning up
# sets its own EXIT trap (and removes $work there).
QOV_CLI=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BIN=$(cd "$1" && pwd)
if [ $# -ge 2 ]; then SRC=$(cd "$2" && pwd); fi
export PYTHONPATH=$QOV_CLI${PYTHONPATH:+:$PYTHONPATH}
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fails=0

# fail MESSAGE: report a fault, count it in $fails and go on; the test's
# last line turns the count into its status. A test that stops at its first
# fault defines its own fail that exits at once.
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# has TEXT WHAT, hasnot TEXT WHAT: whether the output in $out holds TEXT.
has() { [[ "$out" == *"$1"* ]] || fail "$2: expected {$1} in output:
$out"; }
hasnot() { [[ "$out" != *"$1"* ]] || fail "$2: did not expect {$1} in output:
$out"; }

# need PROGRAM...: end the test as skipped unless every PROGRAM is there.
need() {
    local p
    for p; do
        command -v "$p" >/dev/null || { echo "SKIP: $p missing"; exit 0; }
    done
}
