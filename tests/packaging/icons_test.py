#!/usr/bin/python3
"""The desktop icons made by tools/icon_png against the icon art, decoded here by Pillow (not by
our own icon reader, which made them): every PNG keeps the art's pixels whole, and the SVG's
squares paint the art exactly.

usage: icons_test.py ICON.ico ICON-TREE NAME
"""
import configparser
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

from PIL import Image

CLEAR = (0, 0, 0, 0)


def pixels(image):
    """Rows of RGBA tuples, every fully transparent pixel the same."""
    rgba = image.convert("RGBA")
    w, h = rgba.size
    data = [CLEAR if p[3] == 0 else p for p in rgba.getdata()]
    return [data[y * w:(y + 1) * w] for y in range(h)]


def parse_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def main():
    ico, tree, name = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    art = pixels(Image.open(ico))
    size = len(art)
    faults = []

    # Whole multiples: each pixel of the art an n by n square.
    for n in (1, 2, 4, 8):
        png = tree / f"{size * n}x{size * n}" / "apps" / f"{name}.png"
        got = pixels(Image.open(png))
        if (len(got[0]), len(got)) != (size * n, size * n):
            faults.append(f"{png}: {len(got[0])}x{len(got)}, not {size * n}x{size * n}")
            continue
        wrong = sum(got[y][x] != art[y // n][x // n] for y in range(size * n) for x in range(size * n))
        if wrong:
            faults.append(f"{png}: {wrong} pixels are not the art's pixel {n} times enlarged")

    # Half size: every pixel one of the four it stands for (no blend), every colour of the art
    # still there, and the card's outline closed.
    png = tree / "16x16" / "apps" / f"{name}.png"
    half = pixels(Image.open(png))
    if (len(half[0]), len(half)) != (size // 2, size // 2):
        faults.append(f"{png}: {len(half[0])}x{len(half)}, not {size // 2}x{size // 2}")
    else:
        for y in range(size // 2):
            for x in range(size // 2):
                block = {art[2 * y + dy][2 * x + dx] for dy in (0, 1) for dx in (0, 1)}
                if half[y][x] not in block:
                    faults.append(f"{png}: pixel {x},{y} {half[y][x]} is none of the art's {sorted(block)}")
        art_colours = {p for row in art for p in row}
        half_colours = {p for row in half for p in row}
        if art_colours - half_colours:
            faults.append(f"{png}: lost the colours {sorted(art_colours - half_colours)}")
        opaque = [(x, y) for y in range(size) for x in range(size) if art[y][x] != CLEAR]
        x0, y0 = min(x for x, _ in opaque), min(y for _, y in opaque)
        x1, y1 = max(x for x, _ in opaque), max(y for _, y in opaque)
        outline = art[y0][x0]
        edge = [(x, y0 // 2) for x in range(x0 // 2, x1 // 2 + 1)] + [(x, y1 // 2) for x in range(x0 // 2, x1 // 2 + 1)]
        edge += [(x0 // 2, y) for y in range(y0 // 2, y1 // 2 + 1)] + [(x1 // 2, y) for y in range(y0 // 2, y1 // 2 + 1)]
        broken = sorted({(x, y) for x, y in edge if half[y][x] != outline})
        if broken:
            faults.append(f"{png}: the outline is broken at {broken}")

    # The SVG: squares on the pixel grid that paint each pixel of the art once, with crisp edges.
    svg = tree / "scalable" / "apps" / f"{name}.svg"
    root = ET.parse(svg).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    if root.tag != ns + "svg" or root.get("viewBox") != f"0 0 {size} {size}":
        faults.append(f"{svg}: not an SVG of viewBox 0 0 {size} {size}")
    if root.get("shape-rendering") != "crispEdges":
        faults.append(f"{svg}: its squares are not drawn with crisp edges")
    painted = [[None] * size for _ in range(size)]
    for rect in root.iter(ns + "rect"):
        x, y, w, h = (int(rect.get(k)) for k in ("x", "y", "width", "height"))
        alpha = round(float(rect.get("fill-opacity", "1")) * 255)
        colour = parse_colour(rect.get("fill")) + (alpha,)
        for py in range(y, y + h):
            for px in range(x, x + w):
                if not (0 <= px < size and 0 <= py < size):
                    faults.append(f"{svg}: a square reaches {px},{py}, outside the icon")
                elif painted[py][px] is not None:
                    faults.append(f"{svg}: pixel {px},{py} is painted twice")
                else:
                    painted[py][px] = colour
    wrong = sum((painted[y][x] or CLEAR) != art[y][x] for y in range(size) for x in range(size))
    if wrong:
        faults.append(f"{svg}: {wrong} pixels differ from the art")

    # Every folder is one the hicolor theme has, so launchers look there.
    index = Path("/usr/share/icons/hicolor/index.theme")
    if index.exists():
        theme = configparser.ConfigParser(interpolation=None, strict=False)
        theme.read(index)
        folders = set(theme["Icon Theme"]["Directories"].split(","))
        for made in sorted(p.parent.relative_to(tree).as_posix() for p in tree.rglob(f"{name}.*")):
            if made not in folders:
                faults.append(f"{made}: not a folder of the hicolor icon theme")

    for f in faults:
        print(f)
    if faults:
        return 1
    print(f"{tree}: 4 enlarged PNGs, the 16-pixel PNG and the SVG agree with {ico}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
