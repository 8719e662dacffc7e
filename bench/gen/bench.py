#!/usr/bin/env python3
"""Runs the benchmark cases and prints the table of medians (called by bench/run).

usage: bench.py BIN_DIR WORK_DIR ANCHOR_DIR [--reps N (5)] [--quick] [--only NAME,...]

Each case runs in its own folder under WORK_DIR/run. A case is a list of
commands run one after the other (dviqov, then pixmill); its time is the sum
of their wall times and its memory the largest peak resident size of any of
them (from wait4, so per process). The other tool's side is timed the same
way in the same run. The medians of --reps runs are printed.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIME = "/usr/bin/time"  # GNU time (Debian package time)


def run_once(cmds, cwd):
    """Runs the commands in turn; returns (seconds, peak KB, ok)."""
    total, peak, ok = 0.0, 0, True
    tfile = os.path.join(cwd, "time.txt")
    for c in cmds:
        # The peak size comes from /usr/bin/time: a child forked from this
        # (much larger) Python process would report Python's size.
        with open(os.path.join(cwd, "log.txt"), "ab") as log:
            t0 = time.perf_counter()
            r = subprocess.run([TIME, "-f", "%M", "-o", tfile] + c, cwd=cwd,
                               stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
            total += time.perf_counter() - t0
        with open(tfile) as f:
            peak = max(peak, int(f.read().split()[-1]))
        if r.returncode != 0:
            ok = False
    return total, peak, ok


def measure(sides, cwd, reps):
    """Runs each side's commands once per repetition, the sides taking turns
    (ours, theirs, ours, ...), so that a change in the machine's load falls on
    both alike; returns (median s, median KB, ok) per side (None: no commands)."""
    runs = [([], [], True) if cmds else None for cmds in sides]
    for _ in range(reps):
        for k, cmds in enumerate(sides):
            if not cmds:
                continue
            t, m, o = run_once(cmds, cwd)
            times, mems, ok = runs[k]
            times.append(t)
            mems.append(m)
            runs[k] = (times, mems, ok and o)
    return [(statistics.median(r[0]), statistics.median(r[1]), r[2]) if r else None for r in runs]


def check(args, cwd):
    """check_outputs.py ARGS in cwd: (ok, its one line)."""
    r = subprocess.run([sys.executable, os.path.join(ANCHOR_TOOLS, "check_outputs.py")] + args,
                       cwd=cwd, capture_output=True, text=True)
    line = (r.stdout.strip().splitlines() or ["?"])[-1]
    return r.returncode == 0, line


def messages(cwd):
    """dviqov's complaints in the log (compile messages or an abort)."""
    try:
        text = open(os.path.join(cwd, "log.txt"), errors="replace").read()
    except OSError:
        return ""
    for bad in ("Abort (Y/N)", "Qov is aborting", "Unrecognised", "not implemented"):
        if bad in text:
            return bad
    return ""


def main(argv):
    global ANCHOR_TOOLS
    bin_dir, work, anchor = argv[0], argv[1], argv[2]
    reps = 5
    if "--reps" in argv:
        reps = int(argv[argv.index("--reps") + 1])
    quick = "--quick" in argv
    only = None
    if "--only" in argv:
        only = set(argv[argv.index("--only") + 1].split(","))
    ANCHOR_TOOLS = os.environ.get("QOV_ANCHOR_TOOLS", os.path.dirname(anchor))
    inp = os.path.join(work, "in")
    dat = os.path.join(work, "anchor")
    dv = os.path.join(bin_dir, "dviqov")
    px = os.path.join(bin_dir, "pixmill")
    gp = shutil.which("gnuplot")
    gs = shutil.which("gs")

    def gs_cmd(ps, dev, res, out):
        return [gs, "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-r" + res, "-sDEVICE=" + dev,
                "-sOutputFile=" + out, ps] if gs else None

    def gnuplot(script, **v):
        if not gp:
            return None
        return [gp, "-e", "; ".join("%s='%s'" % kv for kv in v.items()), script]

    loop_n = "1e6" if quick else "1e7"
    # name, size label, data bytes, input files, our commands, other tool, its commands, checks
    cases = []

    def case(name, n, data, files, ours, other="", theirs=None, checks=()):
        cases.append(dict(name=name, n=n, data=data, files=files, ours=ours, other=other,
                          theirs=[c for c in (theirs or []) if c], checks=checks))

    size = lambda *f: sum(os.path.getsize(x) for x in f)  # noqa: E731
    for tag in ("1e5", "1e6"):
        f = os.path.join(inp, "script_%s.qov" % tag)
        case("script", tag, size(f), [f], [[dv, os.path.basename(f)]])
    case("loop", loop_n, 0, [os.path.join(inp, "loop_1e7.qov")], [[dv, "loop_1e7.qov"]])
    f6 = os.path.join(inp, "loop_1e6.qov")
    case("loop", "1e6", 0, [f6, os.path.join(inp, "loop_1e6.gp")], [[dv, "loop_1e6.qov"]],
         "gnuplot", [[gp, "loop_1e6.gp"] if gp else None])
    lua = shutil.which("lua5.4")
    fs = os.path.join(inp, "loopsin_%s.qov" % loop_n)
    case("loop sin", loop_n, 0, [fs, os.path.join(inp, "loopsin_%s.lua" % loop_n)],
         [[dv, os.path.basename(fs)]], "lua5.4",
         [[lua, "loopsin_%s.lua" % loop_n] if lua else None])
    fb = os.path.join(inp, "big_1e6.lines")
    case("bigfile", "1e6", size(fb), [os.path.join(inp, "bigfile_1e6.qov"), fb],
         [[dv, "bigfile_1e6.qov"]])
    ft = os.path.join(inp, "text_1e4.qov")
    case("text", "1e4 words", size(ft), [ft], [[dv, "text_1e4.qov"]])
    fl = os.path.join(inp, "lpic_1e5.qov")
    case("loop picture lj300", "1e5", 0, [fl, os.path.join(inp, "lpic_1e5.gp")],
         [[dv, "lpic_1e5.qov"], [px, "-dlj", "-hires", "-o", "q.prt"]],
         "gnuplot", [gnuplot("lpic_1e5.gp", outfile="g.prt")],
         [["same", "q.prt", "g.prt", "0.5"]])
    curve = os.path.join(dat, "curve_1e6.dat")
    for kind, gpf in (("line", os.path.join(ANCHOR_TOOLS, "graph.gp")),
                      ("mark", os.path.join(inp, "points.gp"))):
        fg = os.path.join(inp, "graph_%s_1e6.qov" % kind)
        case("graph %s lj300" % kind, "1e6", size(curve), [fg],
             [[dv, os.path.basename(fg)], [px, "-dlj", "-hires", "-o", "q.prt"]],
             "gnuplot", [gnuplot(gpf, datafile=curve, kind="lj300", out="g.prt")],
             [["pcl", "q.prt", "300", "2244", "3189", "0.0005", "0.5"]])
    poly_ps = os.path.join(dat, "poly_1e6.ps")
    fp = os.path.join(inp, "poly_1e6.qov")
    case("page poly lj300 (dviqov+pixmill)", "1e6", size(fp), [fp],
         [[dv, "poly_1e6.qov"], [px, "-dlj", "-hires", "-o", "q.prt"]],
         "gs", [gs_cmd(poly_ps, "ljet4", "300", "g.prt")],
         [["same", "q.prt", "g.prt", "0.1"]])
    fc = os.path.join(inp, "circles_100k.qov")
    case("circles lj300 (dviqov+pixmill)", "1e5", size(fc), [fc],
         [[dv, "circles_100k.qov"], [px, "-dlj", "-hires", "-o", "q.prt"]],
         "gs", [gs_cmd(os.path.join(dat, "circles_100k.ps"), "ljet4", "300", "g.prt")],
         [["same", "q.prt", "g.prt", "0.1"]])
    # rasterising only: the poly page's out.dvi (made once) for every device
    devs = [("epson 9-pin 120x72", ["-depson"], gs_cmd(poly_ps, "epson", "120x72", "g.prt"), None),
            ("epson 24-pin 180", ["-depson", "-hires"], None, None),
            ("laserjet 150", ["-dlj"], gs_cmd(poly_ps, "ljet4", "150", "g.prt"),
             ["same", "q.prt", "g.prt", "0.1"]),
            ("laserjet 300", ["-dlj", "-hires"], gs_cmd(poly_ps, "ljet4", "300", "g.prt"),
             ["same", "q.prt", "g.prt", "0.1"]),
            ("paintjet 90", ["-dpj"], None, None),
            ("paintjet 180", ["-dpj", "-hires"], None, None),
            ("tiff preview 200x200", ["-dwp"], None, None)]
    for label, opts, other, chk in devs:
        out = "fig.eps" if "-dwp" in opts else "q.prt"
        case("raster " + label, "1e6", 0, ["@poly"], [[px] + opts + ["-o", out]],
             "gs" if other else "", [other], [chk] if chk else ())

    # the poly page's path-code file, input of the raster cases
    pd = os.path.join(work, "run", "poly_dvi")
    shutil.rmtree(pd, ignore_errors=True)
    os.makedirs(pd)
    os.symlink(fp, os.path.join(pd, "poly_1e6.qov"))
    run_once([[dv, "poly_1e6.qov"]], pd)

    rows = []
    for c in cases:
        label = "%s %s" % (c["name"], c["n"])
        if only and c["name"].split()[0] not in only:
            continue
        cwd = os.path.join(work, "run", "".join(ch if ch.isalnum() else "_" for ch in label))
        shutil.rmtree(cwd, ignore_errors=True)
        os.makedirs(cwd)
        for f in c["files"]:
            if f == "@poly":
                for g in ("out.dvi",):
                    shutil.copy(os.path.join(work, "run", "poly_dvi", g), cwd)
                with open(os.path.join(cwd, "fig.eps"), "w") as e:
                    e.write("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 539 766\n"
                            "newpath 0 0 moveto 539 766 lineto stroke showpage\n")
            else:
                os.symlink(f, os.path.join(cwd, os.path.basename(f)))
        sys.stderr.write("  %-44s" % label)
        sys.stderr.flush()
        ours, theirs = measure([c["ours"], c["theirs"]], cwd, reps)
        msg = messages(cwd)
        notes = []
        if not ours[2] or msg:
            notes.append("ours FAILED" + (" (%s)" % msg if msg else ""))
        if theirs and not theirs[2]:
            notes.append("other FAILED")
        for chk in c["checks"]:
            ok, line = check(chk, cwd)
            notes.append(("ink " + line.split(" ", 1)[-1]) if ok else line)
        rows.append((label, c["data"], ours, c["other"], theirs, "; ".join(notes)))
        sys.stderr.write(" %.2f s\n" % ours[0])

    print("\nMedians of %d runs, the two sides taking turns (wall time, peak resident memory of the "
          "largest process; ours/other is the ratio of the medians)\n" % reps)
    hdr = ("case", "data MB", "ours s", "ours MB", "other", "other s", "other MB", "ours/other",
           "mem/data", "notes")
    print("| " + " | ".join(hdr) + " |")
    print("|" + "---|" * len(hdr))
    for label, data, ours, other, theirs, notes in rows:
        cells = [label, "%.1f" % (data / 1e6) if data else "-",
                 "%.3f" % ours[0], "%.1f" % (ours[1] / 1024.0)]
        if theirs:
            cells += [other, "%.3f" % theirs[0], "%.1f" % (theirs[1] / 1024.0),
                      "%.2f" % (ours[0] / theirs[0])]
        else:
            cells += ["-", "-", "-", "-"]
        cells.append("%.2f" % (ours[1] * 1024.0 / data) if data else "-")
        cells.append(notes)
        print("| " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
