#!/usr/bin/env bash
# The Windows program's start under Wine against a minimal Win32 window's, side by side in one
# run: each a whole Wine process, timed from just before `wine` is started to its main window's
# first paint, interleaved in every round (their order turning round by round), after one warm-up
# run each; the median of the rounds and the quartiles of each, and the program over the minimal
# window: the median of each round's ratio of the two. Goal: at most 1.3.
#
# A third process runs beside them: the native floor (native_floor.cpp), the minimal window with
# common controls 6 and the main window's native controls and nothing of the program. Its median
# over the minimal window's is what those controls cost under this Wine whoever makes them; the
# program's over the floor's is what the program adds to them.
#
# Each exe is timed as a stripped copy, as the packages ship it.
#
# How the first paint is seen: with KOVO_STARTUP_PROBE=<file> set (a Windows path), each exe, once
# its main window's first WM_PAINT is painted, writes to <file> one line,
#   shown <QueryPerformanceCounter in ns> cpu <the process's CPU time, user + kernel, in ns>
# and ends. Wine's performance counter is CLOCK_MONOTONIC_RAW, so the bench reads that clock when
# it starts a process and checks that every time it is given lies between that start and the end.
#
# All run as the tests run them (cmake/wine-run.sh: the build's pinned fonts; 96 dpi), in a
# prefix of the bench's own (wine-prefix-bench in the build folder), with Wine's server kept up
# and one idle Wine process holding the desktop open throughout, as a Windows desktop is: a run
# pays for its own process, not for Wine's desktop process.
# Two displays, one after the other: Wine's null driver (no X display) and an Xvfb of the bench's
# own (1280x1024, 24-bit, 96 dpi, no window manager). The machine's load is printed.
# Every call into Wine's server wakes the server's process: on an idle virtual machine, whose CPUs
# sleep deeply, that wake-up is most of a window's cost and varies with the load. Run under
# `taskset -c N` (the server the bench starts and every Wine process inherit it), all share one
# CPU and the rounds agree far more closely; the CPUs it may use are printed.
#   bench/windows/startup_bench.sh [PROGRAM_EXE] [ROUNDS] [null|xvfb|both]
#     (defaults: build-windows/ui/kovo-card-generator.exe, 21, both; the minimal window and the
#      native floor are bench/windows/minimal_window.exe and native_floor.exe in the program's
#      build folder, or KOVO_MINIMAL_WINDOW and KOVO_NATIVE_FLOOR)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build-windows/ui/kovo-card-generator.exe}
rounds=${2:-21}
displays=${3:-both}
case $displays in null | xvfb | both) ;; *) echo "startup_bench.sh: the display is null, xvfb or both, not $displays" >&2; exit 2 ;; esac
[ -f "$exe" ] || { echo "startup_bench.sh: no program at $exe (build it: scripts/build-windows.sh)" >&2; exit 1; }
exe=$(realpath "$exe")
build=$(dirname "$exe")  # the build folder: the first one above the program
while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build=$(dirname "$build"); done
[ -f "$build/CMakeCache.txt" ] || { echo "startup_bench.sh: $exe is in no build folder" >&2; exit 1; }
minimal=$(realpath "${KOVO_MINIMAL_WINDOW:-$build/bench/windows/minimal_window.exe}")
[ -f "$minimal" ] || { echo "startup_bench.sh: no minimal window at $minimal (build the Windows build's minimal_window)" >&2; exit 1; }
floor=$(realpath "${KOVO_NATIVE_FLOOR:-$build/bench/windows/native_floor.exe}")
[ -f "$floor" ] || { echo "startup_bench.sh: no native floor at $floor (build the Windows build's native_floor)" >&2; exit 1; }
command -v wine >/dev/null || { echo "startup_bench.sh: no Wine (scripts/setup-windows.sh)" >&2; exit 1; }
if [ "$displays" != null ] && ! command -v Xvfb >/dev/null; then
  echo "startup_bench.sh: no Xvfb (apt-get install xvfb), or run with the display null" >&2
  exit 1
fi
cc=i686-w64-mingw32-gcc-posix
strip=i686-w64-mingw32-strip
for tool in "$cc" "$strip"; do
  command -v "$tool" >/dev/null || { echo "startup_bench.sh: no $tool (scripts/setup-windows.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each exe is timed as it is shipped: a stripped copy. The build's own keeps its debug
# information, 16 MB of the program's 18, and Wine's loader maps that too: the time then depends
# on where the linker put it (two builds of equal code came out 8 % apart, their stripped copies
# alike).
mkdir "$work/exe"
for e in "$exe" "$minimal" "$floor"; do
  [ -e "$work/exe/$(basename "$e")" ] && { echo "startup_bench.sh: two exes named $(basename "$e")" >&2; exit 1; }
  "$strip" -o "$work/exe/$(basename "$e")" "$e"
done
exe=$work/exe/$(basename "$exe")
minimal=$work/exe/$(basename "$minimal")
floor=$work/exe/$(basename "$floor")

# The desktop's keeper: a process that opens the desktop (Wine starts its desktop process for
# the first one) and waits until its standard input closes.
cat >"$work/keeper.c" <<'EOF'
#include <windows.h>
int main(void) {
  char c;
  DWORD got;
  GetDesktopWindow();
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, NULL) && got) {}
  return 0;
}
EOF
"$cc" -O2 -static "$work/keeper.c" -o "$work/keeper.exe"

# A prefix of the bench's own (made at its first run), so that stopping its server between the
# displays never touches the tests' Wine processes.
export KOVO_WINEPREFIX=${KOVO_WINEPREFIX:-$build/wine-prefix-bench}
export KOVO_WINE_FONTCONFIG=${KOVO_WINE_FONTCONFIG:-$build/tests/fonts/fonts.conf}
"$root/cmake/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix if need be
export WINEPREFIX=$KOVO_WINEPREFIX WINEARCH=win32 WINEDEBUG=-all FONTCONFIG_FILE=$KOVO_WINE_FONTCONFIG
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
unset FONTCONFIG_PATH FONTCONFIG_SYSROOT
# The X driver where there is a display, Wine's null driver where there is none (the Windows
# tests set the same).
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$work" "$exe" "$minimal" "$floor" "$rounds" "$displays" <<'PY'
import os, statistics, subprocess, sys, time
work, program, minimal, floor, rounds, displays = sys.argv[1:5] + [int(sys.argv[5]), sys.argv[6]]
GOAL = 1.3
probe = os.path.join(work, "probe.txt")
windows_probe = "Z:" + probe.replace("/", "\\")
commands = {os.path.basename(program): program, "minimal window": minimal, "native floor": floor}


def clock():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW)


def once(exe, env):
    """From before `wine` starts to the first paint, and the CPU time used by then, in ms."""
    if os.path.exists(probe):
        os.remove(probe)
    # Its messages to a file: a pipe would stay open in the Wine processes it may start.
    with open(os.path.join(work, "stderr.txt"), "w+b") as log:
        start = clock()
        p = subprocess.Popen(["wine", exe], env=env, stdout=subprocess.DEVNULL, stderr=log)
        try:
            p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            sys.exit("startup_bench.sh: %s did not end within 60 s" % exe)
        end = clock()
        log.seek(0)
        err = log.read()
    try:
        with open(probe) as f:
            fields = f.read().split()
    except FileNotFoundError:
        fields = []
    if p.returncode != 0 or len(fields) != 4 or fields[0] != "shown" or fields[2] != "cpu":
        sys.exit("startup_bench.sh: %s (exit %d) wrote no first paint to KOVO_STARTUP_PROBE (%r): %s"
                 % (exe, p.returncode, fields, err.decode(errors="replace")[-500:]))
    shown = int(fields[1])
    if not start <= shown <= end:
        sys.exit("startup_bench.sh: %s's paint at %d lies outside its run (%d to %d): not this clock" % (exe, shown, start, end))
    return (shown - start) / 1e6, int(fields[3]) / 1e6


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-dpi", "96",
                               "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        sys.exit("startup_bench.sh: Xvfb did not start")
    return server, ":" + number


def bench(where, env):
    subprocess.run(["wineserver", "-p", "60"], env=env)
    keeper = subprocess.Popen(["wine", os.path.join(work, "keeper.exe")], env=env, stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for exe in commands.values():  # warm: the page cache, Wine's DLLs, the fonts
            once(exe, env)
        load_start = os.getloadavg()[0]
        times = {name: [] for name in commands}
        cpu = {name: [] for name in commands}
        names = list(commands)
        for r in range(rounds):
            for name in names[r % len(names):] + names[:r % len(names)]:
                wall, used = once(commands[name], env)
                times[name].append(wall)
                cpu[name].append(used)
        load_end = os.getloadavg()[0]
    finally:
        keeper.stdin.close()
        try:
            keeper.wait(10)
        except subprocess.TimeoutExpired:
            keeper.kill()
            keeper.wait()
    usable = len(os.sched_getaffinity(0))
    cpus = "%d CPUs" % usable if usable == os.cpu_count() else "%d of %d CPUs (taskset)" % (usable, os.cpu_count())
    print("first paint under Wine, %s: whole processes, %d interleaved rounds after a warm-up; %s, "
          "load average %.1f at the start, %.1f at the end" % (where, rounds, cpus, load_start, load_end))
    for name, t in times.items():
        q = statistics.quantiles(t, n=4)
        print("  %-24s median %6.1f ms  (quartiles %.1f-%.1f, min %.1f, max %.1f); CPU by then %.0f ms"
              % (name, statistics.median(t), q[0], q[2], min(t), max(t), statistics.median(cpu[name])))
    # Each ratio is the median of the rounds' own pairs (the two runs of a round, seconds apart,
    # share the machine's state), with their quartiles; the ratio of the two medians beside it.
    def pairs(a, b):
        ratios = [x / y for x, y in zip(times[a], times[b])]
        q = statistics.quantiles(ratios, n=4)
        return statistics.median(ratios), "each round's pair; quartiles %.2f-%.2f; the medians' ratio %.2f" % (
            q[0], q[2], statistics.median(times[a]) / statistics.median(times[b]))

    ratio, told = pairs(names[0], names[1])
    print("  program / minimal window: %.2f (%s) (goal: at most %.1f: %s)"
          % (ratio, told, GOAL, "met" if ratio <= GOAL else "missed"))
    print("  native floor / minimal window: %.2f (%s): the main window's native controls alone"
          % pairs(names[2], names[1]))
    print("  program / native floor: %.2f (%s): what the program adds to them" % pairs(names[0], names[2]))
    return ratio <= GOAL


env = dict(os.environ, KOVO_STARTUP_PROBE=windows_probe)
met = True
if displays in ("null", "both"):
    null_env = dict(env)
    null_env.pop("DISPLAY", None)
    null_env.pop("WAYLAND_DISPLAY", None)
    met &= bench("the null display driver", null_env)
    subprocess.run(["wineserver", "-k"], env=env)  # its desktop process gone before the next display
if displays in ("xvfb", "both"):
    server, display = start_xvfb()
    try:
        met &= bench("Xvfb %s (1280x1024x24, 96 dpi, no window manager)" % display, dict(env, DISPLAY=display))
        subprocess.run(["wineserver", "-k"], env=env)
    finally:
        server.terminate()
        server.wait()
PY
