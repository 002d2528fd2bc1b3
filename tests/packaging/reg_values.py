#!/usr/bin/python3
"""The values of a registry key exported by Wine's `reg export` (a UTF-16 .reg file), one a line as
NAME<tab>TYPE<tab>VALUE in UTF-8: REG_SZ with the string, REG_DWORD as 0x... (as `reg query`
shows them), any other type as the .reg file gives it.

usage: reg_values.py FILE.reg
"""
import re
import sys


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def main():
    text = open(sys.argv[1], "rb").read().decode("utf-16")
    for line in text.splitlines():
        match = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
        if not match:
            continue
        name, value = unescape(match[1]), match[2]
        if value.startswith('"') and value.endswith('"'):
            kind, value = "REG_SZ", unescape(value[1:-1])
        elif value.startswith("dword:"):
            kind, value = "REG_DWORD", hex(int(value[6:], 16))
        else:
            kind = "OTHER"
        print(f"{name}\t{kind}\t{value}")


if __name__ == "__main__":
    main()
