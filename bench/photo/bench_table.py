#!/usr/bin/python3
"""Markdown tables from kovo_photo_bench's JSON output (--benchmark_out=FILE):
one row per photo (layout and size), one column per step, wall time per call (the median of the
repetitions where a case was repeated); then the 144 MB photo back to back and after 3 s idle,
composed and saved against one plain read of it into fresh memory, in process against in process.

    kovo_photo_bench --benchmark_out=photo.json --benchmark_out_format=json
    bench/photo/bench_table.py photo.json
"""

import json
import sys

STEPS = ["readRegularFile", "decodeBmp", "stretch_92x116", "stretch_97x121", "composeCard", "composeAndSave"]


def fmt(ms):
    if ms >= 100:
        return "%.0f ms" % ms
    if ms >= 1:
        return "%.1f ms" % ms
    return "%.3f ms" % ms


def to_ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        data = json.load(f)
    cells, photos, others, states = {}, [], [], {}
    for b in data["benchmarks"]:
        # Repeated cases report aggregates only: take their median.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        parts = [p for p in b.get("run_name", b["name"]).split("/") if p != "real_time" and not p.startswith("repeats:")]
        value = "refused" if b.get("error_occurred") else fmt(to_ms(b))
        named = [p for p in parts if not p.startswith("iterations:")]
        if named[0] == "144MB" and len(named) == 3 and not b.get("error_occurred"):
            states.setdefault(named[1], {})[named[2]] = to_ms(b)
            continue
        if parts[0] in STEPS and len(parts) == 3:
            photo = (parts[1], parts[2])
            if photo not in photos:
                photos.append(photo)
            cells[(photo, parts[0])] = value
        else:
            others.append(("/".join(parts), value))
    print("| photo | " + " | ".join(STEPS) + " |")
    print("| --- |" + " --- |" * len(STEPS))
    for photo in photos:
        print("| %s %s | %s |" % (photo[0], photo[1], " | ".join(cells.get((photo, s), "") for s in STEPS)))
    if states:
        print()
        print("| 144 MB photo | readRegularFile | composeAndSave | plain read into fresh memory | "
              "composeAndSave / plain read (goal: at most 1.2) |")
        print("| --- | --- | --- | --- | --- |")
        for state, steps in states.items():
            read, compose, plain = (steps.get(k) for k in ("readRegularFile", "composeAndSave", "plainReadIntoFreshMemory"))
            ratio = "%.2f%s" % (compose / plain, "" if compose / plain <= 1.2 else ", missed") if compose and plain else "-"
            print("| %s | %s | %s | %s | %s |" % (state, *(fmt(v) if v else "-" for v in (read, compose, plain)), ratio))
    if others:
        print()
        print("| benchmark | time |")
        print("| --- | --- |")
        for name, value in others:
            print("| %s | %s |" % (name, value))


if __name__ == "__main__":
    main()
