#!/usr/bin/python3
"""Whole processes side by side: `cardtool compose --photo X --out Y` against the tools a user
would pick instead for the same job (reduce a photo by nearest-neighbour sampling to 92 x 116 and
save it as BMP), on the same 24-bit BMP photos of about 1, 18, 144 and 900 MB, warm file cache.

Each photo is timed in two states: back to back (each run right after the one before) and after
a pause (--idle seconds, 3 by default, with nothing running), as a user opens a photo some time
after the last; nothing is dropped from the file cache in either. Prints markdown tables per
state: median wall time over --runs runs, peak resident memory (GNU time's %M), and the ratios
cardtool / fastest peer, cardtool / one plain read of the whole file into fresh memory
(`read_whole`) and cardtool / reading the file with cat, all whole process against whole process.

    bench/photo/compare.py [--build DIR] [--runs N] [--sizes 1,18,144,900] [--idle S] [--work DIR] [--keep]

It installs the peers it lacks from Debian's packages (time, python3-pil, imagemagick,
qt6-base-dev; needs root), configures DIR with the benchmarks on and builds cardtool and the Qt
peer there (--no-build: uses what DIR holds). The photos go into a fresh folder under /tmp (or --work) and are deleted at the end.
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

# Nominal size in MB -> photo dimensions; 24 bits a pixel, widths a multiple of 4 so rows carry
# no padding and the file is 3 * w * h + 54 bytes.
PHOTOS = {
    1: (640, 520),
    18: (3000, 2000),
    144: (8000, 6000),
    900: (20000, 15000),
}
FRAME = (92, 116)
CARD = (361, 210)

PACKAGES = {
    "time": lambda: os.path.exists("/usr/bin/time"),
    "python3-pil": lambda: subprocess.run(["/usr/bin/python3", "-c", "import PIL"],
                                          capture_output=True).returncode == 0,
    "imagemagick": lambda: os.path.exists("/usr/bin/convert"),
    "qt6-base-dev": lambda: subprocess.run(["dpkg-query", "-W", "-f=${Status}", "qt6-base-dev"],
                                           capture_output=True, text=True).stdout.endswith("installed"),
}

PIL_PEER = r"""
import sys
from PIL import Image
if sys.argv[1] == "lifted":
    Image.MAX_IMAGE_PIXELS = None
Image.open(sys.argv[2]).resize((92, 116), Image.NEAREST).save(sys.argv[3], "BMP")
"""


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def ensure_packages():
    missing = [p for p, present in PACKAGES.items() if not present()]
    if not missing:
        return
    log("installing", " ".join(missing))
    if os.geteuid() != 0:
        sys.exit("compare.py: missing packages %s; install them (apt-get install %s) or run as root"
                 % (", ".join(missing), " ".join(missing)))
    cmd = ["apt-get", "install", "-y", "--no-install-recommends"] + missing
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if subprocess.run(cmd, env=env).returncode != 0:
        subprocess.run(["apt-get", "update"], env=env, check=True)
        subprocess.run(cmd, env=env, check=True)
    still = [p for p in missing if not PACKAGES[p]()]
    if still:
        sys.exit("compare.py: installing did not provide " + ", ".join(still))


def build(build_dir, rebuild):
    steps = [["cmake", "-S", SOURCE, "-B", build_dir, "-DKOVO_BUILD_BENCH=ON",
              "-DKOVO_BUILD_TESTS=OFF", "-DCMAKE_BUILD_TYPE=Release"],
             ["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 4), "--target", "cardtool", "qt_scale_peer", "read_whole"]]
    for step in steps if rebuild else []:
        if subprocess.run(step, stdout=subprocess.DEVNULL).returncode != 0:
            sys.exit("compare.py: the build failed: " + " ".join(step))
    cardtool = os.path.join(build_dir, "tools", "cardtool")
    qt_peer = os.path.join(build_dir, "bench", "photo", "qt_scale_peer")
    read_whole = os.path.join(build_dir, "bench", "photo", "read_whole")
    for exe in (cardtool, qt_peer, read_whole):
        if not os.access(exe, os.X_OK):
            sys.exit("compare.py: the build did not produce " + exe)
    return cardtool, qt_peer, read_whole


def write_photo(path, width, height):
    """A 24-bit bottom-up BMP whose rows are shifted copies of one pattern, so no two
    neighbouring rows are alike."""
    stride = width * 3
    header = struct.pack("<2sIHHI", b"BM", 54 + stride * height, 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 3780, 3780, 0, 0)
    pattern = bytes((i * 7 + (i // 3) * 13) & 0xFF for i in range(2 * stride))
    with open(path, "wb") as f:
        f.write(header)
        for y in range(height):
            shift = (y * 3 * 37) % stride
            f.write(pattern[shift:shift + stride])


def bmp_size(path):
    try:
        with open(path, "rb") as f:
            head = f.read(26)
        if len(head) < 26 or head[:2] != b"BM":
            return None
        width, height = struct.unpack("<ii", head[18:26])
        return (width, abs(height))
    except OSError:
        return None


class Tool:
    def __init__(self, name, argv, out_size, peer=True):
        self.name = name
        self.argv = argv  # a function (photo, out) -> argument list; None: writes no file
        self.out_size = out_size
        self.peer = peer


def run_once(tool, photo, out, mem_file):
    if os.path.exists(out):
        os.unlink(out)
    argv = ["/usr/bin/time", "-f", "%M", "-o", mem_file] + tool.argv(photo, out)
    start = time.perf_counter()
    proc = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    with open(mem_file) as f:
        lines = [l for l in f.read().split("\n") if l.strip()]
    peak_kib = int(lines[-1]) if lines and lines[-1].strip().isdigit() else 0
    error = None
    if proc.returncode != 0:
        # The first line that says why: past a Python traceback's header and its indented frames,
        # before ImageMagick's follow-up complaints.
        text = [l for l in proc.stderr.split("\n") if l.strip() and not l.startswith(("Command exited", "Traceback", " "))]
        error = (text[0] if text else "exit status %d" % proc.returncode).strip()
        if len(error) > 90:
            error = error[:87] + "..."
    elif tool.out_size and bmp_size(out) != tool.out_size:
        error = "wrote no %dx%d BMP" % tool.out_size
    return wall, peak_kib * 1024, error


def mb(nbytes):
    return nbytes / 1e6


def fmt_time(seconds):
    return "%.3f s" % seconds if seconds < 10 else "%.1f s" % seconds


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(SOURCE, "build-bench"), help="build folder (default %(default)s)")
    ap.add_argument("--runs", type=int, default=5, help="timed runs per tool and photo (default 5)")
    ap.add_argument("--sizes", default="1,18,144,900", help="photo sizes in MB, of " + ",".join(map(str, PHOTOS)))
    ap.add_argument("--idle", type=float, default=3, help="seconds idle before each run of the second state "
                    "(default %(default)s; 0: back to back only)")
    ap.add_argument("--work", default=None, help="folder for the photos (default: a new one under /tmp)")
    ap.add_argument("--keep", action="store_true", help="keep the photos")
    ap.add_argument("--no-install", action="store_true", help="do not install missing peers")
    ap.add_argument("--no-build", action="store_true", help="use the programs already built in --build")
    args = ap.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    for s in sizes:
        if s not in PHOTOS:
            sys.exit("compare.py: no photo of %d MB; choose from %s" % (s, ",".join(map(str, PHOTOS))))
    if args.runs < 1:
        sys.exit("compare.py: --runs must be at least 1")

    if not args.no_install:
        ensure_packages()
    cardtool, qt_peer, read_whole = build(os.path.abspath(args.build), not args.no_build)

    work = args.work or tempfile.mkdtemp(prefix="kovo-compare-", dir="/tmp")
    os.makedirs(work, exist_ok=True)
    need = sum(3 * PHOTOS[s][0] * PHOTOS[s][1] + 54 for s in sizes) + 64 * 10**6
    free = shutil.disk_usage(work).free
    if free < need:
        sys.exit("compare.py: %s has %.0f MB free, the photos need %.0f MB" % (work, mb(free), mb(need)))

    tools = [
        Tool("cardtool compose", lambda p, o: [cardtool, "compose", "--photo", p, "--out", o], CARD, peer=False),
        Tool("reading the file (`cat file > /dev/null`)", lambda p, o: ["cat", p], None, peer=False),
        Tool("one plain read into fresh memory (`read_whole`)", lambda p, o: [read_whole, p], None, peer=False),
        Tool("Python PIL `resize(NEAREST)`", lambda p, o: ["/usr/bin/python3", "-c", PIL_PEER, "default", p, o], FRAME),
        Tool("Python PIL, `MAX_IMAGE_PIXELS = None`", lambda p, o: ["/usr/bin/python3", "-c", PIL_PEER, "lifted", p, o],
             FRAME),
        Tool("Qt 6 `QImage` + `scaled(FastTransformation)`", lambda p, o: [qt_peer, "--default-limit", p, o], FRAME),
        Tool("Qt 6, `setAllocationLimit(0)`", lambda p, o: [qt_peer, p, o], FRAME),
        Tool("ImageMagick `convert -sample`", lambda p, o: ["/usr/bin/convert", p, "-sample", "92x116!", o], FRAME),
    ]
    cat_tool, read_tool = tools[1], tools[2]
    states = [("back to back", 0)] + ([("after %g s idle" % args.idle, args.idle)] if args.idle > 0 else [])
    load_at_start = load_average()
    mem_file = os.path.join(work, "peak.txt")
    results = {}  # (state, size, tool name) -> (median wall, peak bytes, error)
    file_bytes = {}
    try:
        for s in sizes:
            w, h = PHOTOS[s]
            photo = os.path.join(work, "photo-%dMB.bmp" % s)
            log("writing %s (%dx%d)" % (photo, w, h))
            write_photo(photo, w, h)
            file_bytes[s] = os.path.getsize(photo)
            for t in tools:  # warm-up: brings the photo into the file cache, leaves no timing
                run_once(t, photo, os.path.join(work, "out.bmp"), mem_file)
            for state, idle in states:
                walls = {t.name: [] for t in tools}
                peaks = {t.name: 0 for t in tools}
                errors = {t.name: None for t in tools}
                for r in range(args.runs):
                    # Each round starts with another tool so that none always runs right after a
                    # particular other one.
                    for t in tools[r % len(tools):] + tools[:r % len(tools)]:
                        if idle:
                            time.sleep(idle)
                        wall, peak, error = run_once(t, photo, os.path.join(work, "out.bmp"), mem_file)
                        walls[t.name].append(wall)
                        peaks[t.name] = max(peaks[t.name], peak)
                        errors[t.name] = errors[t.name] or error
                log(" ", state)
                for t in tools:
                    results[(state, s, t.name)] = (statistics.median(walls[t.name]), peaks[t.name], errors[t.name])
                    log("  %-50s %s  %7.1f MB  %s" % (t.name, fmt_time(results[(state, s, t.name)][0]),
                                                      mb(peaks[t.name]), errors[t.name] or ""))
            os.unlink(photo)
    finally:
        if not args.keep and not args.work:
            shutil.rmtree(work, ignore_errors=True)
        elif not args.keep:
            for s in sizes:
                p = os.path.join(work, "photo-%dMB.bmp" % s)
                if os.path.exists(p):
                    os.unlink(p)

    print_tables(sizes, tools, cat_tool, read_tool, states, results, file_bytes, args.runs, load_at_start)


def load_average():
    return "%.1f" % os.getloadavg()[0]


def print_tables(sizes, tools, cat_tool, read_tool, states, results, file_bytes, runs, load_at_start):
    describe = subprocess.run(["git", "-C", SOURCE, "describe", "--always", "--dirty"], capture_output=True,
                              text=True).stdout.strip() or "(no git checkout at %s)" % SOURCE
    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
    except OSError:
        pass
    print("Median wall time of %d runs after one warm-up run, warm file cache; peak memory is the largest "
          "maximum resident set size of those runs. Commit %s; %s, %d CPUs; load average %s at the start, "
          "%s at the end." % (runs, describe, cpu, os.cpu_count(), load_at_start, load_average()))
    for state, _ in states:
        print()
        print("**%s**" % state.capitalize())
        print()
        header = "| tool | " + " | ".join("%d MB (%dx%d)" % (s, *PHOTOS[s]) for s in sizes) + " |"
        print(header)
        print("| --- |" + " --- |" * len(sizes))
        for t in tools:
            cells = []
            for s in sizes:
                wall, peak, error = results[(state, s, t.name)]
                cells.append("refuses: %s" % error if error else "%s, %.0f MB" % (fmt_time(wall), mb(peak)))
            print("| %s | %s |" % (t.name, " | ".join(cells)))
        print()
        print("| photo | cardtool | fastest peer | cardtool / fastest peer | cardtool / plain read | cardtool / cat | "
              "peak memory, bound (photo + 24 MB) | goals met |")
        print("| --- | --- | --- | --- | --- | --- | --- | --- |")
        for s in sizes:
            card_wall, card_peak, card_error = results[(state, s, tools[0].name)]
            cat_wall = results[(state, s, cat_tool.name)][0]
            read_wall = results[(state, s, read_tool.name)][0]
            done = [(results[(state, s, t.name)][0], t.name) for t in tools if t.peer and not results[(state, s, t.name)][2]]
            fastest = min(done) if done else None
            bound = file_bytes[s] + 24 * 10**6
            if card_error:
                print("| %d MB | refuses: %s | | | | | | no |" % (s, card_error))
                continue
            vs_peer = card_wall / fastest[0] if fastest else None
            vs_cat = card_wall / cat_wall if cat_wall > 0 else float("inf")
            vs_read = card_wall / read_wall if read_wall > 0 else float("inf")
            goals = [card_peak <= bound]
            if s == 144:
                goals += [vs_peer is not None and vs_peer <= 0.25, vs_read <= 1.2]
            print("| %d MB | %s | %s | %s | %.2f | %.2f | %.0f MB, %.0f MB | %s |" % (
                s, fmt_time(card_wall),
                "%s (%s)" % (fastest[1], fmt_time(fastest[0])) if fastest else "none completed",
                "%.2f" % vs_peer if vs_peer is not None else "-", vs_read, vs_cat, mb(card_peak), mb(bound),
                "yes" if all(goals) else "no"))
    print()
    print("Goals, in every state: peak memory at most the photo's size plus 24 MB at every size; on the 144 MB "
          "photo at most a quarter of the fastest peer's time and at most 1.2 times one plain read of the file into "
          "fresh memory. cardtool / cat is shown for comparison with earlier runs: cat reuses one small buffer, so "
          "it pays nothing for fresh memory.")


if __name__ == "__main__":
    main()
