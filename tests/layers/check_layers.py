#!/usr/bin/python3
"""No layer of the program includes a header of a layer above it.

Run as: check_layers.py <source root>
The layers, from the bottom: resources, platform/graphics, platform/metafile, card,
platform/forms, ui, tools. A file may include headers of its own layer and of those below;
tests, bench and fuzz may include anything and are not checked. Each #include is resolved the
way the build resolves it (the including file's folder, then the layers' include roots, then the
source root), so a spelling with "../" is caught too.

The windows are one API over two backends: ui/ and the neutral part of the forms (the files
directly in platform/forms) include no header of a window system, neither Qt's (<QWidget>,
<QtWidgets/...>, <qtconfig...>) nor Windows' (<windows.h>, <windef.h>, ...), and the neutral part
includes nothing of a backend (platform/forms/qt, platform/forms/win32, ...).
"""
import os
import re
import sys

# (folder, name), from the bottom.
LAYERS = [
    ("resources", "resources"),
    ("platform/graphics", "graphics"),
    ("platform/metafile", "metafile"),
    ("card", "card"),
    ("platform/forms", "forms"),
    ("ui", "ui"),
    ("tools", "tools"),
]
# Include prefixes that the build's per-layer include roots provide, and the folders that are
# include roots themselves.
PREFIXES = {"graphics": "platform/graphics", "metafile": "platform/metafile", "forms": "platform/forms",
            "card": "card"}
ROOT_FOLDERS = ["resources", "ui"]
# The folders whose files must not see a window system, and the backends' folder.
NEUTRAL_FOLDERS = ["ui", "platform/forms"]
BACKENDS = "platform/forms/"
QT_HEADER = re.compile(r"^(Q[A-Za-z]|qt)")
WINDOWS_HEADER = re.compile(
    r"^(windows|windowsx|windef|winbase|winuser|wingdi|winnt|winerror|winreg|wtypes|winsock2?|ws2tcpip|"
    r"commctrl|commdlg|shellapi|shlobj|shlwapi|shellscalingapi|objbase|ole2|oleauto|unknwn|combaseapi|"
    r"uxtheme|dwmapi|wincodec|mmsystem|rpc)\.h$", re.IGNORECASE)
SOURCES = re.compile(r"\.(h|hh|hpp|c|cc|cpp|cxx|inc|ipp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def layer_of(rel):
    """Index of the layer that holds the file at `rel` (relative to the root), or None."""
    for i, (folder, _) in enumerate(LAYERS):
        if rel == folder or rel.startswith(folder + "/"):
            return i
    return None


def resolve(root, including, spelled):
    """The included file, relative to the root, or None when it is not in the tree."""
    candidates = [os.path.join(os.path.dirname(including), spelled)]
    first, _, rest = spelled.partition("/")
    if rest and first in PREFIXES:
        candidates.append(os.path.join(root, PREFIXES[first], rest))
    candidates += [os.path.join(root, folder, spelled) for folder in ROOT_FOLDERS]
    candidates.append(os.path.join(root, spelled))
    for c in candidates:
        if os.path.isfile(c):
            rel = os.path.relpath(os.path.realpath(c), os.path.realpath(root))
            return None if rel.startswith("..") else rel.replace(os.sep, "/")
    return None


def window_system(spelled):
    """The window system whose header `spelled` is, or None."""
    if QT_HEADER.match(spelled):
        return "Qt"
    if WINDOWS_HEADER.match(spelled.rsplit("/", 1)[-1]):
        return "Windows"
    return None


def neutral(rel_path):
    """Whether the file at `rel_path` must not see a window system: ui/ and the files directly in
    platform/forms (its subfolders are the backends)."""
    return os.path.dirname(rel_path) in NEUTRAL_FOLDERS


def violations(root):
    found = []
    for rank, (folder, name) in enumerate(LAYERS):
        top = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for filename in sorted(filenames):
                if not SOURCES.search(filename):
                    continue
                path = os.path.join(dirpath, filename)
                rel_path = os.path.relpath(path, root).replace(os.sep, "/")
                # A folder nested in a layer's folder belongs to the innermost layer.
                if layer_of(rel_path) != rank:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        if neutral(rel_path):
                            system = window_system(m.group(1))
                            if system:
                                found.append(f'{rel_path}:{number}: includes "{m.group(1)}", a {system} header; '
                                             f"ui/ and the neutral forms name no window system")
                                continue
                        target = resolve(root, path, m.group(1))
                        if (target and os.path.dirname(rel_path) == "platform/forms" and target.startswith(BACKENDS)
                                and os.path.dirname(target) != "platform/forms"):
                            found.append(f'{rel_path}:{number}: includes "{m.group(1)}" ({target}), a backend\'s '
                                         f"header; the neutral forms include none")
                            continue
                        if target is None:
                            continue  # a system or generated header
                        target_rank = layer_of(target)
                        if target_rank is None or target_rank > rank:
                            above = LAYERS[target_rank][1] if target_rank is not None else "no layer"
                            allowed = ", ".join(n for _, n in LAYERS[: rank + 1])
                            found.append(f'{rel_path}:{number}: {name} includes "{m.group(1)}" ({target}, '
                                         f"{above}); {name} may include only {allowed}")
    return found


def main():
    root = sys.argv[1]
    found = violations(root)
    for v in found:
        print(v)
    print(f"{len(found)} faults" if found else "no layer includes a header of a layer above it or of a window system it must not see")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
