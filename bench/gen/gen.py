#!/usr/bin/env python3
"""Deterministic inputs for bench/run (standard library only).

usage: gen.py OUTDIR ANCHORDIR [--quick]
       gen.py OUTDIR --small

--small writes every case at 10^4 (the curve made here, the same numbers as
the reference generator's curve_1e4.dat), into OUTDIR alone: the inputs of
the test that compares every device's output with recorded hashes.

ANCHORDIR holds the reference data (curve_1e6.dat and friends, made by the
anchor generator) from which the graph and page scripts take their points.
Every file is a pure function of its size: numbers come from a fixed 64-bit
LCG and are printed with fixed formats, so reruns give identical bytes.

Writes:
  script_1e5.qov, script_1e6.qov  assignments mixed with drawing commands
  bigfile_1e6.qov + big_1e6.lines  the same 10^6 lines run through `bigfile`
  loopsin_1e7.qov/.lua (and 1e6)   the loop x = x+sin(i)*2, and the same in Lua 5.4
  loop_1e7.qov, loop_1e6.qov/.gp   a 10^7 (10^6) iteration loop: expressions, built-in
                                   functions and a user subroutine (gnuplot: a
                                   user function in a `do for` loop)
  lpic_1e5.qov, lpic_1e5.gp        a picture drawn by a loop of 10^5 segments,
                                   rendered to LaserJet 300 dpi by both tools
  text_1e4.qov                     a page of 10^4 words with formulas
  graph_line_1e6.qov, graph_mark_1e6.qov, points.gp
                                   10^6 points as a line and as markers
  poly_1e6.qov                     the page of the anchor poly_1e6.ps
  circles_100k.qov                 the page of the anchor circles_100k.ps
"""
import math
import os
import sys

MASK64 = (1 << 64) - 1
PAGE_W, PAGE_H = 19.0, 27.0                     # cm, as the anchor pages
FX0, FX1 = 0.10 * PAGE_W, 0.95 * PAGE_W          # plot frame (cm)
FY0, FY1 = 0.06 * PAGE_H, 0.96 * PAGE_H
PT = 2.54 / 72.0                                 # cm per PostScript point


class Lcg:
    def __init__(self, seed):
        self.s = seed & MASK64

    def u(self):
        self.s = (self.s * 6364136223846793005 + 1442695040888963407) & MASK64
        return (self.s >> 11) * (1.0 / (1 << 53))

    def i(self, n):
        return int(self.u() * n)


def write(path, chunks):
    with open(path, "w", newline="\n") as f:
        buf = []
        for c in chunks:
            buf.append(c)
            if len(buf) >= 65536:
                f.write("".join(buf))
                buf = []
        f.write("".join(buf))


NVARS = 40
COLOURS = ("red", "green", "blue", "black", "cyan", "magenta", "yellow")


def script_lines(n, seed):
    """n lines: about one third assignments, the rest drawing commands, all on
    the 19 x 27 cm page. The first 2*NVARS lines define the variables used."""
    r = Lcg(seed)
    for k in range(NVARS):
        yield "x%d = %.3f\n" % (k, 1 + 17 * r.u())
        yield "y%d = %.3f\n" % (k, 1 + 25 * r.u())
    for _ in range(n - 2 * NVARS):
        kind = r.i(12)
        a, b = r.i(NVARS), r.i(NVARS)
        if kind < 4:
            yield ("x%d = x%d*0.5+%.2f\n", "y%d = y%d*0.5+%.2f\n",
                   "x%d = abs(x%d-%.2f)+1\n", "y%d = sqrt(y%d)+%.2f\n")[kind] \
                % (a, b, 1 + 8 * r.u())
        elif kind == 4:
            yield "amove x%d y%d\n" % (a, b)
        elif kind == 5:
            yield "aline %.3f %.3f\n" % (1 + 17 * r.u(), 1 + 25 * r.u())
        elif kind == 6:
            yield "rline %.2f %.2f\n" % (r.u() - 0.5, r.u() - 0.5)
        elif kind == 7:
            yield "box %.2f %.2f\n" % (0.1 + r.u(), 0.1 + r.u())
        elif kind == 8:
            yield "circle %.2f\n" % (0.05 + 0.3 * r.u())
        elif kind == 9:
            yield "set color %s\n" % COLOURS[r.i(len(COLOURS))]
        elif kind == 10:
            yield "set lwidth %.3f\n" % (0.04 * r.u())
        else:
            yield "amove %.3f %.3f\n" % (1 + 17 * r.u(), 1 + 25 * r.u())


def gen_scripts(out, quick):
    for tag, n in (("1e5", 10 ** 5), ("1e6", 10 ** 6)):
        write(os.path.join(out, "script_%s.qov" % tag),
              ["size 19 27\n"] + list(script_lines(n - 1, 1000 + n)))
    n = 10 ** 6
    write(os.path.join(out, "big_1e6.lines"), script_lines(n, 3000 + n))
    write(os.path.join(out, "bigfile_1e6.qov"),
          ["size 19 27\n", 'bigfile "big_1e6.lines"\n'])


LOOP_QOV = """\
! %(n)d iterations: arithmetic, built-in functions and a user subroutine
size 5 5
sub f x y
  return x*y+sin(x)
end sub
s = 0
for i = 1 to %(n)d
  s = s+f(i,2)*sqrt(abs(i))/(2+cos(i))
next i
amove 1 1
write s
"""

LOOP_GP = """\
# the same loop as loop_%(tag)s.qov
f(x,y) = x*y+sin(x)
s = 0
do for [i=1:%(n)d] {
  s = s+f(i,2)*sqrt(abs(i))/(2+cos(i))
}
print s
"""

# A rose of n segments drawn by a loop calling a subroutine for each point,
# 1 dot wide like gnuplot's lines.
LPIC_QOV = """\
size 19 27
sub rx t
  return 9.5+8*cos(5*t)*cos(t)
end sub
sub ry t
  return 13.5+8*cos(5*t)*sin(t)
end sub
set lwidth 0
amove rx(0) ry(0)
for i = 1 to %(n)d
  aline rx(i*%(dt).10f) ry(i*%(dt).10f)
next i
"""

# gnuplot: the same points computed in a loop into arrays, then drawn as one
# line on the same 19 x 27 cm page (LaserJet 300 dpi, as graph.gp's lj300).
LPIC_GP = """\
rx(t) = 9.5+8*cos(5*t)*cos(t)
ry(t) = 13.5+8*cos(5*t)*sin(t)
array X[%(n1)d]
array Y[%(n1)d]
do for [i=0:%(n)d] {
  X[i+1] = rx(i*%(dt).10f)
  Y[i+1] = ry(i*%(dt).10f)
}
set size 2244./1920, 3189./1920
set terminal hpljii 300
set output outfile
set lmargin at screen 0
set rmargin at screen 1
set bmargin at screen 0
set tmargin at screen 1
set xrange [0:19]
set yrange [0:27]
unset border
unset tics
unset key
plot X using (X[$1]):(Y[$1]) with lines lt 1 lw 1
"""


# The plain loop of the interpreter comparison, and the same in Lua.
LOOPSIN_QOV = """\
size 5 5
x = 0
for i = 1 to %(n)d
  x = x+sin(i)*2
next i
amove 1 1
write x
"""

LOOPSIN_LUA = """\
local x = 0
for i = 1, %(n)d do
  x = x + math.sin(i) * 2
end
print(x)
"""


def gen_loops(out, quick):
    n = 10 ** 6 if quick else 10 ** 7
    write(os.path.join(out, "loop_1e7.qov"), [LOOP_QOV % {"n": n}])
    write(os.path.join(out, "loop_1e7.gp"), [LOOP_GP % {"n": n, "tag": "1e7"}])
    for tag, m in (("1e6", 10 ** 6), ("1e7", 10 ** 7)):
        write(os.path.join(out, "loopsin_%s.qov" % tag), [LOOPSIN_QOV % {"n": m}])
        write(os.path.join(out, "loopsin_%s.lua" % tag), [LOOPSIN_LUA % {"n": m}])
    # gnuplot takes about 4 s per 10^6 iterations: the side-by-side case is 10^6
    write(os.path.join(out, "loop_1e6.qov"), [LOOP_QOV % {"n": 10 ** 6}])
    write(os.path.join(out, "loop_1e6.gp"), [LOOP_GP % {"n": 10 ** 6, "tag": "1e6"}])
    n = 10 ** 5
    d = {"n": n, "n1": n + 1, "dt": math.pi / n}
    write(os.path.join(out, "lpic_1e5.qov"), [LPIC_QOV % d])
    write(os.path.join(out, "lpic_1e5.gp"), [LPIC_GP % d])


WORDS = ("the", "graph", "shows", "a", "curve", "of", "measured", "values", "with",
         "error", "bars", "and", "smooth", "fit", "over", "time", "while", "axes",
         "carry", "ticks", "labels", "for", "each", "decade", "in", "frequency")
FORMULAS = (r"$x_i^2$", r"$\alpha+\beta$", r"$E=mc^2$", r"$\sum x_{i+1}$",
            r"$\int f(x)\,dx$", r"$a^2+b^2=c^2$", r"$\surd 2$", r"$\pi r^2$")


def gen_text(out, nwords=10 ** 4):
    """Blocks of 200 words (a text block holds about 2000 characters), set in
    four columns of 4.4 cm on the 19 x 27 cm page; every 20th word a formula."""
    r = Lcg(4242)
    lines = ["size 19 27\n", "set font rm hei 0.075\n"]
    per_block, left = 200, nwords
    blocks = (nwords + per_block - 1) // per_block
    rows = (blocks + 3) // 4
    for b in range(blocks):
        col, row = b % 4, b // 4
        lines.append("amove %.2f %.2f\n" % (0.5 + col * 4.6, 26.5 - row * (26.0 / rows)))
        lines.append("begin text width 4.4\n")
        words = []
        for k in range(min(per_block, left)):
            if k % 20 == 19:
                f = FORMULAS[r.i(len(FORMULAS))]
                words.append(f.replace("$", ""))
            else:
                words.append(WORDS[r.i(len(WORDS))])
        left -= per_block
        for k in range(0, len(words), 12):
            lines.append(" ".join(words[k:k + 12]) + "\n")
        lines.append("end text\n")
    write(os.path.join(out, "text_1e4.qov"), lines)


GRAPH_QOV = """\
size 19 27
amove 0 0
begin graph
size 19 27
hscale 0.85
vscale 0.9
nobox
xaxis min 0 max 100 dticks 10
yaxis min 0 max 100 dticks 10
data "%(data)s"
d1 %(how)s
end graph
"""

POINTS_GP = """\
# graph.gp with markers: every point a small dot (gnuplot's point type 7)
if (!exists("kind")) kind = 'lj300'
if (kind eq 'lj150') { set size 2244./1920, 3189./1920; set terminal hpljii 150 }
if (kind eq 'lj300') { set size 2244./1920, 3189./1920; set terminal hpljii 300 }
set output out
set lmargin at screen 0.10
set rmargin at screen 0.95
set bmargin at screen 0.06
set tmargin at screen 0.96
set xrange [0:100]
set yrange [0:100]
set xtics 10
set ytics 10
set border 15
unset key
plot datafile using 1:2 with points pt 7 ps 0.3
"""


def gen_graphs(out, anchor):
    data = os.path.join(anchor, "curve_1e6.dat")
    write(os.path.join(out, "graph_line_1e6.qov"),
          [GRAPH_QOV % {"data": data, "how": "line"}])
    write(os.path.join(out, "graph_mark_1e6.qov"),
          [GRAPH_QOV % {"data": data, "how": "marker fcircle msize 0.03"}])
    write(os.path.join(out, "points.gp"), [POINTS_GP])


def read_curve(path):
    with open(path) as f:
        for line in f:
            x, y = line.split()
            yield float(x), float(y)


def to_page(x, y):
    return FX0 + x * (FX1 - FX0) / 100.0, FY0 + y * (FY1 - FY0) / 100.0


def gen_poly(out, anchor, tag="1e6"):
    """The anchor page poly_<tag>.ps drawn by a script: the same shapes, frame,
    ticks, labels, dashed line and the N-point polyline (0.02 cm wide)."""
    L = ["size 19 27\n", "set font psh hei %.4f\n" % (10 * PT)]
    c = lambda v: v * PT  # noqa: E731  points of the PostScript page to cm
    x0, y0 = FX0, FY0
    L.append("amove %.4f %.4f\nbox %.4f %.4f fill grey50 nostroke\n"
             % (x0 + c(20), y0 + c(20), c(120), c(80)))
    L.append("amove %.4f %.4f\ncircle %.4f fill black\n" % (FX1 - c(70), FY1 - c(70), c(40)))
    cx, cy, r = FX0 + c(110), FY1 - c(110), c(70)
    pts = [(cx + r * math.sin(k * 4 * math.pi / 5), cy + r * math.cos(k * 4 * math.pi / 5))
           for k in range(5)]
    L.append("begin path fill grey30\namove %.4f %.4f\n" % pts[0])
    L += ["aline %.4f %.4f\n" % p for p in pts[1:]]
    L.append("closepath\nend path\n")
    L.append("begin path fill black\namove %.4f %.4f\naline %.4f %.4f\naline %.4f %.4f\n"
             "closepath\nend path\n" % (FX1 - c(150), FY0 + c(15), FX1 - c(15), FY0 + c(15),
                                        FX1 - c(80), FY0 + c(130)))
    y50 = to_page(0, 50)[1]
    L.append("set lstyle 2 lwidth %.4f\namove %.4f %.4f\naline %.4f %.4f\nset lstyle 1\n"
             % (c(0.5), FX0, y50, FX1, y50))
    L.append("set lwidth %.4f\namove %.4f %.4f\nbox %.4f %.4f\n"
             % (c(0.8), FX0, FY0, FX1 - FX0, FY1 - FY0))
    for v in range(0, 101, 10):
        px, _ = to_page(v, 0)
        _, py = to_page(0, v)
        L.append("amove %.4f %.4f\nrline 0 %.4f\namove %.4f %.4f\nrline 0 %.4f\n"
                 % (px, FY0, c(6), px, FY1, -c(6)))
        L.append("amove %.4f %.4f\nrline %.4f 0\namove %.4f %.4f\nrline %.4f 0\n"
                 % (FX0, py, c(6), FX1, py, -c(6)))
        L.append("amove %.4f %.4f\nset just tc\ntext %d\n" % (px, FY0 - c(4), v))
        L.append("amove %.4f %.4f\nset just rc\ntext %d\n" % (FX0 - c(4), py, v))
    L.append("set just left lwidth 0.02 join round\n")
    first = True
    for x, y in read_curve(os.path.join(anchor, "curve_%s.dat" % tag)):
        L.append("%s %.4f %.4f\n" % ("amove" if first else "aline", *to_page(x, y)))
        first = False
    write(os.path.join(out, "poly_%s.qov" % tag), L)


def gen_circles(out, count=100000, seed=777, name="circles_100k.qov"):
    """The anchor page circles_100k.ps: the same circles (same LCG draws)."""
    r = Lcg(seed)
    L = ["size 19 27\n"]
    for _ in range(count):
        rad = 0.02 + 0.04 * r.u()
        x = (10 + (PAGE_W / PT - 20) * r.u()) * PT
        y = (10 + (PAGE_H / PT - 20) * r.u()) * PT
        L.append("amove %.4f %.4f\ncircle %.4f fill black nostroke\n" % (x, y, rad))
    write(os.path.join(out, name), L)


def curve_points(n, seed=12345):
    """The reference curve: a smooth curve plus noise, x from 0 to 100."""
    r = Lcg(seed + n)
    step = 100.0 / (n - 1)
    for i in range(n):
        x = i * step
        noise = sum(r.u() for _ in range(12)) - 6.0
        y = (50.0 + 30.0 * math.sin(2 * math.pi * x / 40.0) * math.exp(-x / 150.0)
             + 8.0 * math.sin(2 * math.pi * x / 7.0) + 2.0 * noise)
        yield x, y


def gen_small(out, n=10 ** 4):
    """Every case at n: scripts, loops, text, graphs, the poly and circle pages."""
    write(os.path.join(out, "curve_1e4.dat"), ("%.6f %.6f\n" % p for p in curve_points(n)))
    write(os.path.join(out, "script_1e4.qov"), ["size 19 27\n"] + list(script_lines(n - 1, 1000 + n)))
    write(os.path.join(out, "big_1e4.lines"), script_lines(n, 3000 + n))
    write(os.path.join(out, "bigfile_1e4.qov"), ["size 19 27\n", 'bigfile "big_1e4.lines"\n'])
    write(os.path.join(out, "loop_1e4.qov"), [LOOP_QOV % {"n": n}])
    write(os.path.join(out, "lpic_1e4.qov"), [LPIC_QOV % {"n": n, "dt": math.pi / n}])
    gen_text(out)
    for kind, how in (("line", "line"), ("mark", "marker fcircle msize 0.03")):
        write(os.path.join(out, "graph_%s_1e4.qov" % kind),
              [GRAPH_QOV % {"data": "curve_1e4.dat", "how": how}])
    gen_poly(out, out, "1e4")
    gen_circles(out, n, name="circles_1e4.qov")


def main(argv):
    if len(argv) >= 2 and argv[1] == "--small":
        os.makedirs(argv[0], exist_ok=True)
        gen_small(argv[0])
        return 0
    if len(argv) < 2:
        print(__doc__)
        return 2
    out, anchor = argv[0], argv[1]
    quick = "--quick" in argv
    os.makedirs(out, exist_ok=True)
    gen_scripts(out, quick)
    gen_loops(out, quick)
    gen_text(out)
    gen_graphs(out, anchor)
    gen_poly(out, anchor)
    gen_circles(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
