#!/usr/bin/python3
"""A Windows executable's version resource carries the project's version: the fixed file and
product versions and the FileVersion and ProductVersion strings.

usage: version_resource.py EXE VERSION
"""
import struct
import sys


def block(data, at):
    """One VS_VERSIONINFO-style block: (key, value bytes, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_size]
    children, child = [], (value_at + value_size + 3) & ~3
    end = at + length
    while child < end:
        children.append(block(data, child))
        child = (children[-1][3] + 3) & ~3
    return key, value, children, end


def main():
    exe, version = sys.argv[1], sys.argv[2]
    data = open(exe, "rb").read()
    marker = data.find("VS_VERSION_INFO\0".encode("utf-16-le"))
    if marker < 0:
        print(f"{exe}: no version resource")
        return 1
    key, fixed, children, _ = block(data, marker - 6)
    faults = []
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    parts = [int(p) for p in version.split(".")] + [0]
    want_ms, want_ls = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]
    if signature != 0xFEEF04BD:
        faults.append(f"the fixed file information's signature is {signature:#x}")
    if (file_ms, file_ls) != (want_ms, want_ls) or (product_ms, product_ls) != (want_ms, want_ls):
        faults.append(f"the fixed versions are {file_ms:#x}.{file_ls:#x} and {product_ms:#x}.{product_ls:#x}")
    strings = {}
    for child_key, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, entries, _ in tables:
                for name, value, _, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    for name in ("FileVersion", "ProductVersion"):
        if strings.get(name) != version:
            faults.append(f"{name} is {strings.get(name)!r}, the project's version is {version}")
    for f in faults:
        print(f"{exe}: {f}")
    if faults:
        return 1
    print(f"{exe}: version {version} in the fixed versions and the strings {sorted(strings)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
