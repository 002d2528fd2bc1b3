"""Process start to the main window's first paint: the program against plain Qt Widgets
yardsticks (bench/startup/minimal_qt_window.cpp), whole process against whole process, N runs
each, interleaved, after one warm-up run each. Prints the medians with their spread and the load
average, and the program's time against each yardstick.

    startup_bench.py PROGRAM MINIMAL_WINDOW [--xvfb | --display | --offscreen]

--xvfb (the default): a virtual X server of its own (Xvfb, 24-bit screen), started for the run and
stopped after it. --display: the current display. --offscreen: Qt's offscreen platform.
KOVO_BENCH_RUNS sets N (default 21).

The yardstick is the window with one text field under a menu bar: the least a window like the
program's own costs a plain Qt program. Goal: the program's first paint at most 0.95 times that
window's. The empty window and the window with only a text field are printed beside it, to show
what the font set-up and the menu bar cost."""
import os
import shutil
import statistics
import subprocess
import sys
import time

GOAL = 0.95


def once(command, env):
    """Wall time from before the process starts to its first paint, and the CPU time the process
    had used by then, in ms."""
    start = time.monotonic_ns()  # CLOCK_MONOTONIC, the steady clock the programs print
    out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=30)
    for line in out.stdout.splitlines():
        if line.startswith("shown "):
            fields = line.split()
            return (int(fields[1]) - start) / 1e6, int(fields[3]) / 1e6
    raise RuntimeError("%s printed no time: %s %s" % (command[0], out.stdout, out.stderr))


def start_xvfb():
    if not shutil.which("Xvfb"):
        sys.exit("startup_bench.py: Xvfb is not installed (apt-get install xvfb); "
                 "use --display or --offscreen")
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    if not display:
        server.kill()
        sys.exit("startup_bench.py: Xvfb did not start")
    return server, ":" + display


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 2:
        sys.exit(__doc__)
    program, minimal = args
    runs = int(os.environ.get("KOVO_BENCH_RUNS", "21"))
    env = dict(os.environ, KOVO_STARTUP_PROBE="1")
    server = None
    if "--offscreen" in sys.argv:
        env["QT_QPA_PLATFORM"] = "offscreen"
        where = "Qt's offscreen platform"
    elif "--display" in sys.argv:
        where = "display " + env.get("DISPLAY", env.get("WAYLAND_DISPLAY", "?"))
    else:
        server, env["DISPLAY"] = start_xvfb()
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        where = "Xvfb " + env["DISPLAY"]
    yardstick = "text field + menu bar"
    commands = {"kovo-card-generator": [program], yardstick: [minimal, "--menu"],
                "text field alone": [minimal, "--text"], "empty window": [minimal]}
    try:
        for c in commands.values():  # warm the page cache and the font cache
            once(c, env)
        load_start = os.getloadavg()
        times = {name: [] for name in commands}
        cpu = {name: [] for name in commands}
        for _ in range(runs):
            for name, c in commands.items():
                wall, used = once(c, env)
                times[name].append(wall)
                cpu[name].append(used)
        load_end = os.getloadavg()
    finally:
        if server:
            server.terminate()
            server.wait()
    medians = {name: statistics.median(t) for name, t in times.items()}
    print("first paint, whole processes, %s, %d interleaved runs each; %d CPUs, load average "
          "%.1f at the start, %.1f at the end" % (where, runs, os.cpu_count(), load_start[0], load_end[0]))
    for name, t in times.items():
        q = statistics.quantiles(t, n=4)
        print("%-22s median %6.1f ms  (quartiles %.1f-%.1f, min %.1f, max %.1f); CPU by then %.1f ms" %
              (name, medians[name], q[0], q[2], min(t), max(t), statistics.median(cpu[name])))
    ours = medians["kovo-card-generator"]
    ratio = ours / medians[yardstick]
    # The spread of the ratio: each round's pair, program over yardstick, run one after the other.
    pairs = sorted(a / b for a, b in zip(times["kovo-card-generator"], times[yardstick]))
    pq = statistics.quantiles(pairs, n=4)
    print("kovo-card-generator / %s: %.2f (per round: quartiles %.2f-%.2f) (goal: at most %.2f: %s)" %
          (yardstick, ratio, pq[0], pq[2], GOAL, "met" if ratio <= GOAL else "missed"))
    for name in ("text field alone", "empty window"):
        print("kovo-card-generator / %s: %.2f" % (name, ours / medians[name]))
    print("CPU to first paint, kovo-card-generator / %s: %.2f" %
          (yardstick, statistics.median(cpu["kovo-card-generator"]) / statistics.median(cpu[yardstick])))


if __name__ == "__main__":
    main()
