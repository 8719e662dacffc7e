#!/usr/bin/env bash
# Scripts that are long, deeply nested or full of subroutines run in time
# that grows in step with their size: a 10^5-line script, 10^4 nested for
# loops and 8,000 subroutines each within a generous limit, and four times
# the nesting or the subroutines taking well under the sixteen times that a
# quadratic step would cost.
set -u
source "$(dirname "$0")/lib.sh"
need python3
cd "$work" || exit 1

python3 - <<'PY'
def w(name, lines):
    open(name, "w").write("".join(lines))
n = 10 ** 5
w("long.qov", ["size 10 10\n", "x = 0\n"] +
  ["x = x+1\n" if k % 3 else "amove %d %d\n" % (k % 9 + 1, k % 7 + 1) for k in range(n - 4)] +
  ["amove 1 1\n", "write x\n"])
for tag, d in (("1", 10 ** 4), ("4", 4 * 10 ** 4)):
    w("nest%s.qov" % tag, ["size 5 5\n", "x = 0\n"] + ["for i = 1 to 2\n"] * 3 +
      ["for i = 1 to 1\n"] * d + ["x = x+1\n"] + ["next i\n"] * (d + 3) +
      ["amove 1 1\n", "write x\n"])
for tag, m in (("1", 8000), ("4", 32000)):
    lines = ["size 5 5\n"]
    for k in range(m):
        lines += ["sub f%d x\n" % k, "  return x+%d\n" % k, "end sub\n"]
    w("subs%s.qov" % tag, lines + ["y = f0(1)+f%d(1)\n" % (m - 1), "amove 1 1\n", "write y\n"])
PY

# seconds a script takes (fails on a time-out or an error status)
secs() {
    local t0 t1
    t0=$(date +%s.%N)
    timeout 120 "$BIN/dviqov" "$1" </dev/null >"$1.log" 2>&1 || { fail "$1 failed or took over 120 s"; echo 999; return; }
    t1=$(date +%s.%N)
    echo "$t0 $t1" | awk '{ printf "%.3f", $2 - $1 }'
}
within() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

t=$(secs long.qov)
within "$t" 30 || fail "10^5-line script took $t s"
for k in nest subs; do
    t1=$(secs ${k}1.qov)
    t4=$(secs ${k}4.qov)
    within "$t1" 30 || fail "$k: the small case took $t1 s"
    limit=$(awk -v a="$t1" 'BEGIN { printf "%.3f", 8 * a + 1 }')
    within "$t4" "$limit" || fail "$k: four times the size took $t4 s against $t1 s (over $limit)"
    echo "$k: $t1 s, four times the size $t4 s"
done
exit $fails
