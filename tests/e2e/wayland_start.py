"""The program on a Wayland-only desktop: a headless weston of the test's own (no X display at
all), the built program started on Qt's Wayland platform until its main window paints, then the
windows driven through a whole card, saved through the save dialog (wayland_card).

    wayland_start.py PROGRAM WAYLAND_CARD WORK_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    program, driver, work = sys.argv[1:4]
    weston = shutil.which("weston")
    if not weston:
        print("FAIL: weston is not installed (scripts/setup.sh installs it)")
        return 1
    os.makedirs(work, exist_ok=True)
    runtime = tempfile.mkdtemp(prefix="kovo-wayland-")  # mode 0700, as Wayland wants
    socket = "kovo-%d" % os.getpid()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["XDG_RUNTIME_DIR"] = runtime
    log = open(os.path.join(work, "weston.log"), "w")
    compositor = subprocess.Popen([weston, "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0",
                                   "--width=1024", "--height=768"], env=env, stdout=log, stderr=log)
    try:
        end = time.monotonic() + 10
        while not os.path.exists(os.path.join(runtime, socket)):
            if compositor.poll() is not None or time.monotonic() > end:
                print("FAIL: weston did not start; see", log.name)
                return 1
            time.sleep(0.05)
        env["WAYLAND_DISPLAY"] = socket
        env["QT_QPA_PLATFORM"] = "wayland"
        # A headless weston has no seat, and Qt 6.4's Wayland text input then dereferences the
        # missing input device as soon as an edit field draws its cursor; a desktop always has one.
        env["QT_IM_MODULE"] = "none"
        # In the sanitized suite: libwayland-client and Qt's Wayland plugin (unloaded at exit, so
        # its frames cannot be named in a suppression) keep allocations to the end; our own code
        # is checked for leaks by the rest of the suite, which runs it on the offscreen platform.
        env["ASAN_OPTIONS"] = ":".join(o for o in (env.get("ASAN_OPTIONS"), "detect_leaks=0") if o)
        problems = []
        # The program itself: its main window paints (the start-up probe then ends it).
        run = subprocess.run([program], env=dict(env, KOVO_STARTUP_PROBE="1"), capture_output=True, text=True,
                             timeout=30)
        if run.returncode != 0 or not run.stdout.startswith("shown "):
            problems.append("the program did not show its window on Wayland (exit %d): %s" %
                            (run.returncode, (run.stderr or run.stdout).strip()))
        # The windows through a whole card.
        card = os.path.join(work, "card.bmp")
        run = subprocess.run([driver, card], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            problems.append("no card was saved on Wayland (exit %d): %s" % (run.returncode, (run.stderr + run.stdout).strip()))
        else:
            print(run.stdout.strip())
        if problems:
            print("FAIL: " + "\nFAIL: ".join(problems))
            return 1
        return 0
    finally:
        compositor.terminate()
        try:
            compositor.wait(5)
        except subprocess.TimeoutExpired:
            compositor.kill()
        shutil.rmtree(runtime, ignore_errors=True)


sys.exit(main())
