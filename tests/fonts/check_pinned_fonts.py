#!/usr/bin/python3
"""The tests' font set is exactly the font packages that scripts/setup.sh installs.

Run as: check_pinned_fonts.py <setup.sh> <fonts.conf>
Fails when a font the tests can see comes from any other package (or none), when one of those
packages is not installed, or when a font of theirs is missing from the set (a folder left out
of fonts.conf.in).
"""
import os
import re
import subprocess
import sys

FONT_FILE = re.compile(r"\.(ttf|otf|ttc|t1|pfb|pfa)$", re.IGNORECASE)
# The X server's copies of the URW fonts: a folder other packages share, and the same faces as
# the package's own type1 folder, so the pinned set leaves it out.
SHARED_FOLDERS = ("/usr/share/fonts/X11/",)


def setup_font_packages(setup_sh):
    with open(setup_sh, encoding="utf-8") as f:
        text = f.read()
    listed = re.search(r"packages=\((.*?)\n\)", text, re.DOTALL)
    if not listed:
        sys.exit(f"no packages=(...) list in {setup_sh}")
    return sorted(set(re.findall(r"(?<![\w-])(fonts-[\w.+-]+)", listed.group(1))))


def package_files(package):
    run = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    return {line for line in run.stdout.splitlines() if FONT_FILE.search(line)}


def main():
    setup_sh, conf = sys.argv[1], os.path.abspath(sys.argv[2])
    packages = setup_font_packages(setup_sh)
    if not packages:
        sys.exit(f"no font packages in {setup_sh}")
    env = dict(os.environ, FONTCONFIG_FILE=conf)
    run = subprocess.run(["fc-list", "--format", "%{file}\n"], env=env, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("fc-list failed: " + run.stderr)
    visible = {os.path.realpath(f) for f in run.stdout.splitlines() if f}

    faults = []
    expected = set()
    for package in packages:
        files = package_files(package)
        if files is None:
            faults.append(f"{package} is not installed (bash scripts/setup.sh installs it)")
            continue
        real = {os.path.realpath(f) for f in files}
        expected |= real
        missing = sorted(f for f in real if f not in visible and not f.startswith(SHARED_FOLDERS))
        for f in missing:
            faults.append(f"{package}'s {f} is not in the tests' font set (a folder missing from fonts.conf.in?)")
    for f in sorted(visible - expected):
        faults.append(f"{f} is in the tests' font set but belongs to none of: {' '.join(packages)}")

    print(f"{len(visible)} font files from {len(packages)} packages: {' '.join(packages)}")
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
