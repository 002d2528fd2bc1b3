#!/usr/bin/python3
"""The fonts the Windows tests saw under Wine are the tests' own font set.

Run as: check_wine_fonts.py <wine-run.sh> <fonts.conf> <prefix>, after the tests, in the prefix
they ran in. Wine records in the registry every font file it found outside its own folders (the
external fonts, and the system's font list): each one must lie in a folder of the pinned
fontconfig configuration. The prefix's own Fonts folder must be empty. Fails with the offenders
listed, so a machine with other fonts installed cannot change what the tests draw unseen.
"""
import os
import re
import subprocess
import sys

KEYS = (r"HKCU\Software\Wine\Fonts\External Fonts",
        r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts")


def pinned_folders(conf):
    with open(conf, encoding="utf-8") as f:
        return [os.path.normpath(d) for d in re.findall(r"<dir>([^<]+)</dir>", f.read())]


def registry_files(wine_run, conf, prefix, key):
    env = dict(os.environ, KOVO_WINEPREFIX=prefix, KOVO_WINE_FONTCONFIG=conf)
    run = subprocess.run([wine_run, "reg", "query", key], capture_output=True, text=True,
                         errors="replace", env=env)
    if run.returncode != 0:
        sys.exit(f"cannot read {key} under Wine: {run.stderr.strip()}")
    files = []
    for line in run.stdout.replace("\r", "").splitlines():
        m = re.match(r"\s+(.+?)\s+REG_SZ\s+(.*)$", line)
        if m and re.match(r"[A-Za-z]:\\", m.group(2)):
            files.append(m.group(2))
    return files


def main():
    wine_run, conf, prefix = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    folders = pinned_folders(conf)
    if not folders:
        sys.exit(f"no <dir> in {conf}")
    bad, seen = [], set()
    for key in KEYS:
        for path in registry_files(wine_run, conf, prefix, key):
            seen.add(path)
            unix = path[2:].replace("\\", "/") if path[:2].upper() == "Z:" else None
            if unix is None or not any(unix.startswith(folder + "/") for folder in folders):
                bad.append(f"{key}: {path}")
    fonts_dir = os.path.join(prefix, "drive_c", "windows", "Fonts")
    own = sorted(os.listdir(fonts_dir)) if os.path.isdir(fonts_dir) else []
    bad += [f"{fonts_dir}: {name}" for name in own]
    if bad:
        print("fonts under Wine from outside the tests' font set:\n  " + "\n  ".join(bad))
        return 1
    if not seen:
        print("no fonts recorded under Wine: the tests' fonts were not found")
        return 1
    print(f"fonts under Wine: {len(seen)} font files, all from the tests' font set")
    return 0


if __name__ == "__main__":
    sys.exit(main())
