#!/bin/sh
# Whole process against whole process: `cardtool render FILE --out X.bmp --size WxH` against
# `inkscape FILE --export-type=png --export-width=1000`, for every corpus metafile, at the size
# Inkscape's own PNG comes out (1000 pixels wide, the file's aspect). Each file is run ROUNDS
# times per tool, the two tools interleaved, after one warm-up run each (page cache, Inkscape's
# profile and font cache). Prints per file the median wall time of each tool with its spread
# (min to max), and per format the medians, the spread of the per-file ratios and the load
# average at the start and the end.
#   bench/metafile/compare_inkscape.sh BUILD_DIR [CORPUS_DIR] [ROUNDS]   (ROUNDS defaults to 5)
# The playback alone, in process, is bench_metafile (a Google Benchmark program beside cardtool
# in BUILD_DIR/bench/metafile); it is not set against Inkscape, whose playback cannot be timed
# apart from its process.
set -eu
build=${1:?usage: compare_inkscape.sh BUILD_DIR [CORPUS_DIR] [ROUNDS]}
corpus=${2:-$(dirname "$0")/../../../shared/corpus}
rounds=${3:-5}
cardtool="$build/tools/cardtool"
[ -x "$cardtool" ] || { echo "compare_inkscape.sh: build $cardtool first" >&2; exit 1; }
if ! command -v inkscape >/dev/null 2>&1; then
  echo "compare_inkscape.sh: Inkscape is not installed (apt-get install inkscape); nothing compared"
  exit 0
fi
[ -d "$corpus/wmf" ] || [ -d "$corpus/emf" ] || {
  echo "compare_inkscape.sh: no metafile corpus at $corpus; nothing compared"
  exit 0
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

exec /usr/bin/python3 - "$cardtool" "$corpus" "$rounds" "$work" <<'PY'
import glob, os, statistics, struct, subprocess, sys, threading, time

cardtool, corpus, rounds, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
cpu = {}  # program -> CPU seconds (user + system) of every run


def timed(cmd):
    # A blocking wait (subprocess's wait with a timeout polls, in steps of up to 50 ms); a timer
    # kills a run that takes over 30 s (Inkscape spins on some equation pictures; its other runs
    # take a second or two), which then counts as failed.
    start = time.monotonic()
    child = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    killer = threading.Timer(30, child.kill)
    killer.start()
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.monotonic() - start
    killer.cancel()
    child.returncode = os.waitstatus_to_exitcode(status)
    cpu.setdefault(cmd[0], []).append(usage.ru_utime + usage.ru_stime)
    return elapsed, child.returncode == 0


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def inkscape(f):
    out = os.path.join(work, "ink.png")
    if os.path.exists(out):
        os.remove(out)
    t, ok = timed(["inkscape", f, "--export-type=png", "--export-width=1000",
                   "--export-filename=" + out])
    return t, ok and png_size(out)


def ours(f, size):
    return timed([cardtool, "render", f, "--out", os.path.join(work, "ours.bmp"),
                  "--size", "%dx%d" % size])


files = sorted(glob.glob(os.path.join(corpus, "wmf", "*.wmf")) + glob.glob(os.path.join(corpus, "emf", "*.emf")))
load_start = os.getloadavg()
# Warm-up: one run of each; Inkscape's PNG gives the size both tools then draw at.
sizes, skipped = {}, []
for f in files:
    _, size = inkscape(f)
    if not size:
        skipped.append(f)
        continue
    sizes[f] = size
    ours(f, size)
cpu.clear()
t_ours = {f: [] for f in sizes}
t_ink = {f: [] for f in sizes}
failed_ours, failed_ink = set(), set()
for r in range(rounds):
    for f in sizes:
        t, ok = ours(f, sizes[f])
        if not ok:
            failed_ours.add(f)
        t_ours[f].append(t)
        t, ok = inkscape(f)
        if not ok:
            failed_ink.add(f)
        t_ink[f].append(t)
load_end = os.getloadavg()


def name(f):
    return os.path.basename(os.path.dirname(f)) + "/" + os.path.basename(f)


print("%-44s %11s %25s %25s %8s" % ("file", "size", "cardtool render, ms", "inkscape, ms", "ratio"))
for f in sizes:
    a, b = t_ours[f], t_ink[f]
    print("%-44s %11s %8.1f (%6.1f-%6.1f) %8.0f (%6.0f-%6.0f) %8.1f%s" % (
        name(f), "%dx%d" % sizes[f], 1e3 * statistics.median(a), 1e3 * min(a), 1e3 * max(a),
        1e3 * statistics.median(b), 1e3 * min(b), 1e3 * max(b),
        statistics.median(b) / statistics.median(a),
        (" (cardtool failed)" if f in failed_ours else "") + (" (inkscape failed)" if f in failed_ink else "")))
for f in skipped:
    print("%-44s Inkscape made no PNG: not compared" % name(f))
print()
print("whole processes, %d interleaved rounds after a warm-up, wall time; %d CPUs, load average "
      "%.1f at the start, %.1f at the end" % (rounds, os.cpu_count(), load_start[0], load_end[0]))
print("CPU time (user + system) per run, median over all runs: cardtool %.1f ms, inkscape %.0f ms" % (
    1e3 * statistics.median(cpu[cardtool]), 1e3 * statistics.median(cpu["inkscape"])))
for fmt in ("wmf", "emf"):
    names = [f for f in sizes if name(f).startswith(fmt + "/") and f not in failed_ours | failed_ink]
    if not names:
        continue
    ratios = sorted(statistics.median(t_ink[f]) / statistics.median(t_ours[f]) for f in names)
    q = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [ratios[0]] * 3
    print("%s: %d files; median per file: cardtool %.1f ms, inkscape %.0f ms; inkscape / cardtool "
          "per file: median x%.1f, quartiles x%.1f-x%.1f, range x%.1f-x%.1f" % (
              fmt, len(names), 1e3 * statistics.median(statistics.median(t_ours[f]) for f in names),
              1e3 * statistics.median(statistics.median(t_ink[f]) for f in names),
              q[1], q[0], q[2], ratios[0], ratios[-1]))
PY
