#!/usr/bin/env python3
"""Benchmark (not a test): line graphs of 10^4 .. 10^7 points.

Each size N is drawn three ways on the same 19 x 27 cm page with axes 0..100
and ticks every 10:
  data     dviqov reads curve_N.dat with DATA into a dataset, then
           pixmill -dlj -hires rasterises out.dvi for a LaserJet at 300 dpi
  bigfile  the same graph with the BIGFILE option: the file is streamed point
           by point while the line is drawn, nothing is held
  gnuplot  gnuplot (gnuplot-nox) draws the same file to its LaserJet PCL
           raster terminal at 300 dpi (bench-anchors/graph.gp)
and reports the wall time and peak resident memory of every program.

usage: bench.py [--bin DIR] [--anchors DIR] [--data DIR] [--sizes 1e4,1e5,1e6,1e7]
                [--reps N]
The data files come from bench-anchors/gen_data.py (made once into --data).
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

SCRIPT = """size 19 27
amove 0 0
begin graph
  size 19 27
  hscale 0.85
  vscale 0.9
  nobox
  {data}
  d1 line {big}
  xaxis min 0 max 100 dticks 10
  yaxis min 0 max 100 dticks 10
end graph
"""


def run(cmd, cwd):
    """Run cmd in cwd under /usr/bin/time; answer (wall seconds, peak RSS in MB)."""
    tfile = os.path.join(cwd, "time.txt")
    with open(os.devnull, "rb") as null_in, open(os.path.join(cwd, "log.txt"), "ab") as log:
        t0 = time.perf_counter()
        rc = subprocess.call(["/usr/bin/time", "-f", "%e %M", "-o", tfile] + cmd, cwd=cwd,
                             stdin=null_in, stdout=log, stderr=log)
        wall = time.perf_counter() - t0
    if rc != 0:
        sys.exit("failed: %s (see %s/log.txt)" % (" ".join(cmd), cwd))
    with open(tfile) as f:
        kb = f.read().split()[-1]
    return wall, int(kb) / 1024.0


def median_run(cmd, cwd, reps):
    runs = [run(cmd, cwd) for _ in range(reps)]
    return statistics.median(r[0] for r in runs), max(r[1] for r in runs)


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    ap.add_argument("--anchors", default="/work/shared/bench-anchors")
    ap.add_argument("--data", default="/tmp/qov-bench-graph")
    ap.add_argument("--sizes", default="1e4,1e5,1e6,1e7")
    ap.add_argument("--reps", type=int, default=3)
    a = ap.parse_args(argv)
    os.makedirs(a.data, exist_ok=True)
    dviqov = os.path.join(a.bin, "dviqov")
    pixmill = os.path.join(a.bin, "pixmill")
    gp = os.path.join(a.anchors, "graph.gp")

    print("%-5s %-8s %10s %9s %10s %9s %10s" %
          ("N", "form", "dviqov s", "MB", "pixmill s", "MB", "total s"))
    rows = []
    for tag in a.sizes.split(","):
        dat = os.path.join(a.data, "curve_%s.dat" % tag)
        if not os.path.exists(dat):
            subprocess.check_call([sys.executable, os.path.join(a.anchors, "gen_data.py"), a.data,
                                   "--sizes", tag, "--no-ps", "--no-circles"])
        reps = 1 if tag == "1e7" else a.reps
        for form in ("data", "bigfile"):
            work = os.path.join(a.data, "work_%s_%s" % (tag, form))
            os.makedirs(work, exist_ok=True)
            if form == "data":
                text = SCRIPT.format(data="data \"%s\" d1" % dat, big="")
            else:
                text = SCRIPT.format(data="", big="bigfile \"%s\"" % dat)
            with open(os.path.join(work, "g.qov"), "w") as f:
                f.write(text)
            dt, dm = median_run([dviqov, "g.qov"], work, reps)
            pt, pm = median_run([pixmill, "-dlj", "-hires", "-output", "g.prt"], work, reps)
            print("%-5s %-8s %10.3f %9.1f %10.3f %9.1f %10.3f" % (tag, form, dt, dm, pt, pm, dt + pt),
                  flush=True)
            rows.append((tag, form, dt, dm, pt, pm))
        work = os.path.join(a.data, "work_%s_gnuplot" % tag)
        os.makedirs(work, exist_ok=True)
        gt, gm = median_run(["gnuplot", "-e", "datafile='%s'; kind='lj300'; out='g.prt'" % dat, gp],
                            work, reps)
        print("%-5s %-8s %10s %9s %10s %9s %10.3f   (gnuplot, %.1f MB)" %
              (tag, "gnuplot", "", "", "", "", gt, gm), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
