#!/usr/bin/env python3
"""Build-time font generator: reads the bundled BDF bitmap fonts once, on the build host, and writes

  table REGULAR.bdf BOLD.bdf OUT.cpp
      the glyph table the program draws with, indexed by Windows-1252 byte, as C++ source;
  ttf STYLE IN.bdf OUT.ttf
      an outline face (TrueType, family "Kovo Sans", STYLE Regular or Bold) whose every glyph is
      the union of its bitmap pixels as squares, so that a rasteriser drawing it at 11 pixels (or
      a whole multiple) without antialiasing sets exactly the bitmap's pixels.

The glyph table needs only Python 3; the outline face needs fontTools (Debian's python3-fonttools).
A malformed font stops the build with the file, the line and what is wrong; nothing is written
then, and an output is replaced only once it is complete."""
import os
import re
import sys
import tempfile

# Font units per pixel in the outline face: 11 x 1024 units per em. FreeType scales by a 16.16
# factor of ppem / units-per-em and Qt takes unhinted advances truncated to 1/64 pixel, so only a
# power of two per pixel keeps every advance whole at 11, 22, 33... pixels; with 100 units a pixel
# (1100 per em) an advance of 9 pixels or more comes out 1/64 pixel short, and the glyph after an
# "M" lands one pixel to the left.
PIXEL_UNITS = 1024
PIXEL_SIZE = 11
ASCENT, DESCENT = 10, 3  # the outline face's line, in pixels
RELEASE_EPOCH = 1796083200  # 2026-12-01 00:00 UTC, the faces' date


class BdfError(Exception):
    pass


class Glyph:
    def __init__(self, name, line):
        self.name, self.line = name, line
        self.code = None
        self.advance = None
        self.bbx = None  # width, height, x offset, y offset
        self.rows = []  # one int per row, bit (width - 1 - col) set for ink at column col

    def ink(self):
        """The pixels as (col, row) with row 0 at the top of the bounding box."""
        w = self.bbx[0]
        return [(c, r) for r, bits in enumerate(self.rows) for c in range(w) if bits >> (w - 1 - c) & 1]


class Font:
    def __init__(self, path):
        self.path = path
        self.properties = {}
        self.glyphs = {}  # code -> Glyph; a later glyph with the same code replaces an earlier one
        self.default_char = None


def _numbers(path, lineno, key, words, count):
    if len(words) < count:
        raise BdfError("%s:%d: %s needs %d numbers, found %d" % (path, lineno, key, count, len(words)))
    for w in words[:count]:
        if not re.fullmatch(r"-?[0-9]{1,9}", w):
            raise BdfError("%s:%d: %s: '%s' is not a whole number" % (path, lineno, key, w))
    return [int(w, 10) for w in words[:count]]


def parse_bdf(text, path="<bdf>"):
    """Reads a BDF 2.1 font; raises BdfError naming the line for anything it cannot take."""
    font = Font(path)
    lines = text.split("\n")
    cur = None
    in_props = False
    in_bitmap = False
    started = ended = False
    for lineno, raw in enumerate(lines, 1):
        line = raw.rstrip("\r")
        words = line.split()
        if not words:
            continue
        key, args = words[0], words[1:]
        if ended:
            raise BdfError("%s:%d: text after ENDFONT" % (path, lineno))
        if not started:
            if key != "STARTFONT":
                raise BdfError("%s:%d: a BDF font starts with STARTFONT, found '%s'" % (path, lineno, key))
            started = True
            continue
        if in_bitmap:
            if key == "ENDCHAR":
                in_bitmap = False
                _finish_glyph(font, cur)
                cur = None
                continue
            if len(words) != 1:
                raise BdfError("%s:%d: glyph %s: a bitmap row is one hex number, found '%s'"
                               % (path, lineno, cur.name, line.strip()))
            width = cur.bbx[0]
            digits = 2 * ((width + 7) // 8)
            if len(key) != digits or any(ch not in "0123456789abcdefABCDEF" for ch in key):
                raise BdfError("%s:%d: glyph %s: row '%s' is not %d hex digits (a %d-pixel row padded to whole bytes)"
                               % (path, lineno, cur.name, key, digits, width))
            if len(cur.rows) == cur.bbx[1]:
                raise BdfError("%s:%d: glyph %s has more rows than its BBX height %d"
                               % (path, lineno, cur.name, cur.bbx[1]))
            cur.rows.append(int(key, 16) >> (4 * digits - width))
            continue
        if in_props:
            if key == "ENDPROPERTIES":
                in_props = False
            else:
                value = line.strip()[len(key):].strip()
                font.properties[key] = value[1:-1] if len(value) >= 2 and value[0] == value[-1] == '"' else value
            continue
        if key == "STARTPROPERTIES":
            in_props = True
        elif key == "ENDFONT":
            if cur is not None:
                raise BdfError("%s:%d: ENDFONT inside glyph %s" % (path, lineno, cur.name))
            ended = True
        elif key == "STARTCHAR":
            if cur is not None:
                raise BdfError("%s:%d: STARTCHAR inside glyph %s (no ENDCHAR)" % (path, lineno, cur.name))
            cur = Glyph(" ".join(args) or "?", lineno)
        elif key in ("ENCODING", "DWIDTH", "BBX", "BITMAP", "ENDCHAR", "SWIDTH"):
            if cur is None:
                raise BdfError("%s:%d: %s outside a glyph" % (path, lineno, key))
            if key == "ENCODING":
                cur.code = _numbers(path, lineno, key, args, 1)[0]
                if cur.code > 0x10FFFF:
                    raise BdfError("%s:%d: glyph %s: ENCODING %d is beyond Unicode" % (path, lineno, cur.name, cur.code))
            elif key == "DWIDTH":
                cur.advance = _numbers(path, lineno, key, args, 2)[0]
                if not 0 <= cur.advance <= 64:
                    raise BdfError("%s:%d: glyph %s: advance %d out of range" % (path, lineno, cur.name, cur.advance))
            elif key == "BBX":
                bbx = _numbers(path, lineno, key, args, 4)
                if not (0 <= bbx[0] <= 32 and 0 <= bbx[1] <= 32 and -32 <= bbx[2] <= 32 and -32 <= bbx[3] <= 32):
                    raise BdfError("%s:%d: glyph %s: BBX %s out of range (at most 32 x 32 pixels)"
                                   % (path, lineno, cur.name, " ".join(map(str, bbx))))
                cur.bbx = bbx
            elif key == "BITMAP":
                if cur.bbx is None:
                    raise BdfError("%s:%d: glyph %s: BITMAP before BBX" % (path, lineno, cur.name))
                in_bitmap = True
            elif key == "ENDCHAR":
                raise BdfError("%s:%d: glyph %s ends without a BITMAP" % (path, lineno, cur.name))
    if not started:
        raise BdfError("%s: empty file, no STARTFONT" % path)
    if in_bitmap or cur is not None:
        raise BdfError("%s: the file ends inside glyph %s (line %d)" % (path, cur.name, cur.line))
    if not ended:
        raise BdfError("%s: the file ends without ENDFONT" % path)
    if not font.glyphs:
        raise BdfError("%s: no glyphs" % path)
    registry = font.properties.get("CHARSET_REGISTRY", "ISO10646")
    if registry.upper() != "ISO10646":
        raise BdfError("%s: the font is encoded in %s; the generator needs ISO10646 (Unicode) codes"
                       % (path, registry))
    if "DEFAULT_CHAR" in font.properties:
        d = font.properties["DEFAULT_CHAR"]
        if not re.fullmatch(r"-?[0-9]{1,9}", d):
            raise BdfError("%s: DEFAULT_CHAR '%s' is not a whole number" % (path, d))
        font.default_char = int(d, 10)
    return font


def _finish_glyph(font, g):
    where = "%s:%d: glyph %s" % (font.path, g.line, g.name)
    if g.code is None:
        raise BdfError(where + " has no ENCODING")
    if g.advance is None:
        raise BdfError(where + " has no DWIDTH")
    if len(g.rows) != g.bbx[1]:
        raise BdfError("%s has %d bitmap rows, its BBX says %d" % (where, len(g.rows), g.bbx[1]))
    if g.code >= 0:  # -1: a glyph without a code, which no text can reach
        font.glyphs[g.code] = g


def read_bdf(path):
    try:
        with open(path, "r", encoding="ascii", newline="") as f:
            text = f.read()
    except UnicodeDecodeError as e:
        raise BdfError("%s: byte %d is not ASCII; BDF is ASCII text" % (path, e.start))
    except OSError as e:
        raise BdfError("%s: %s" % (path, e.strerror))
    return parse_bdf(text, path)


# ---------------------------------------------------------------------------------------------
# The glyph table

def default_glyph(font):
    """The glyph shown for control characters and for bytes the code page leaves undefined: the
    font's DEFAULT_CHAR, or its lowest code when it names none that exists."""
    if font.default_char is not None and font.default_char in font.glyphs:
        return font.glyphs[font.default_char]
    return font.glyphs[min(font.glyphs)]


def cp1252_glyphs(font):
    """For every byte 0-255, the glyph it draws."""
    fallback = default_glyph(font)
    out = []
    for b in range(256):
        g = None
        if b >= 0x20 and b != 0x7F:
            try:
                g = font.glyphs.get(ord(bytes([b]).decode("cp1252")))
            except UnicodeDecodeError:
                g = None  # a hole of the code page
        out.append(g or fallback)
    return out


def table_source(fonts):
    """C++ source of the glyph tables for (name, font) pairs."""
    out = ["// Generated at build time by tools/fontgen/fontgen.py from %s. Do not edit."
           % " and ".join(os.path.basename(f.path) for _, f in fonts),
           "#include \"graphics/bitmap_font.h\"", "", "namespace kovo {", "namespace {", ""]
    defs = []
    for name, font in fonts:
        glyphs = cp1252_glyphs(font)
        rows, first = [], {}
        for g in glyphs:
            if id(g) not in first:
                first[id(g)] = len(rows)
                w = g.bbx[0]
                rows.extend(bits << (32 - w) if w else 0 for bits in g.rows)  # leftmost pixel in bit 31
        out.append("// %s: %d rows; per byte {advance, width, height, x offset, y offset, first row, code}."
                   % (os.path.basename(font.path), len(rows)))
        out.append("constexpr std::uint32_t k%sRows[] = {" % name)
        for i in range(0, len(rows), 8):
            out.append("    " + " ".join("0x%08X," % r for r in rows[i:i + 8]))
        if not rows:
            out.append("    0,")
        out.append("};")
        out.append("constexpr BitmapFont::Glyph k%sGlyphs[256] = {" % name)
        for b, g in enumerate(glyphs):
            w, h, xo, yo = g.bbx
            out.append("    {%d, %d, %d, %d, %d, %d, 0x%04X},  // %02X %s"
                       % (g.advance, w, h, xo, yo, first[id(g)], g.code, b, re.sub(r"[^A-Za-z0-9_.-]", "_", g.name)))
        out.append("};")
        out.append("")
        defs.append("constinit const BitmapFont BitmapFont::k%s{k%sGlyphs, k%sRows};" % (name, name, name))
    out += ["}  // namespace", ""] + defs + ["", "}  // namespace kovo", ""]
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# The outline face

def pixel_contours(pixels):
    """The outline of a set of (x, y) unit squares (y up) as closed contours of corner points:
    outer contours clockwise, holes counter-clockwise, each edge between ink and no ink once, so
    no contour overlaps another and the non-zero and even-odd rules fill the same squares.
    Where two squares touch only at a corner, the contours turn so as to keep to their own
    square; they meet at that point and never cross."""
    ink = set(pixels)
    edges = {}  # start point -> list of end points; ink lies to the right of each edge
    for x, y in ink:
        if (x - 1, y) not in ink:
            edges.setdefault((x, y), []).append((x, y + 1))  # left side, upward
        if (x, y + 1) not in ink:
            edges.setdefault((x, y + 1), []).append((x + 1, y + 1))  # top, rightward
        if (x + 1, y) not in ink:
            edges.setdefault((x + 1, y + 1), []).append((x + 1, y))  # right side, downward
        if (x, y - 1) not in ink:
            edges.setdefault((x + 1, y), []).append((x, y))  # bottom, leftward
    contours = []
    while edges:
        start = min(edges)  # a fixed order gives the same font from the same bitmap
        points = [start]
        prev, cur = start, edges[start].pop()
        if not edges[start]:
            del edges[start]
        while cur != start:
            d = (cur[0] - prev[0], cur[1] - prev[1])
            outs = edges[cur]
            if len(outs) > 1:  # a corner shared with a diagonal neighbour: turn right
                right = (cur[0] + d[1], cur[1] - d[0])
                nxt = right if right in outs else outs[0]
            else:
                nxt = outs[0]
            outs.remove(nxt)
            if not outs:
                del edges[cur]
            points.append(cur)
            prev, cur = cur, nxt
        contours.append(_corners(points))
    return contours


def _corners(points):
    """Drops the points in the middle of straight runs."""
    n = len(points)
    keep = []
    for i in range(n):
        a, b, c = points[i - 1], points[i], points[(i + 1) % n]
        if (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]) != 0:
            keep.append(b)
    return keep


def outline_face(font, style):
    try:
        from fontTools.fontBuilder import FontBuilder
        from fontTools.pens.ttGlyphPen import TTGlyphPen
        from fontTools.ttLib import newTable
    except ImportError:
        raise BdfError("the outline faces need fontTools: install python3-fonttools")
    if style not in ("Regular", "Bold"):
        raise BdfError("style must be Regular or Bold, not '%s'" % style)
    bold = style == "Bold"
    codes = sorted(font.glyphs)
    names = {c: "uni%04X" % c if c <= 0xFFFF else "u%06X" % c for c in codes}
    order = [".notdef"] + [names[c] for c in codes]
    fb = FontBuilder(PIXEL_SIZE * PIXEL_UNITS, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({c: names[c] for c in codes})

    def draw(g):
        pen = TTGlyphPen(None)
        w, h, xo, yo = g.bbx
        # Row 0 is the top of the bounding box: its squares span y = yo + h - 1 to yo + h.
        squares = [(xo + c, yo + h - 1 - r) for c, r in g.ink()]
        for contour in pixel_contours(squares):
            pen.moveTo(tuple(v * PIXEL_UNITS for v in contour[0]))
            for p in contour[1:]:
                pen.lineTo(tuple(v * PIXEL_UNITS for v in p))
            pen.closePath()
        return pen.glyph()

    glyphs, metrics = {}, {}
    fallback = default_glyph(font)
    for name, g in [(".notdef", fallback)] + [(names[c], font.glyphs[c]) for c in codes]:
        glyph = draw(g)
        glyphs[name] = glyph
        metrics[name] = (g.advance * PIXEL_UNITS, 0)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    for name in order:  # each glyph's left side bearing is its own xMin
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        metrics[name] = (metrics[name][0], getattr(glyph, "xMin", 0) if glyph.numberOfContours else 0)
    fb.setupHorizontalMetrics(metrics)
    ascent, descent = ASCENT * PIXEL_UNITS, DESCENT * PIXEL_UNITS
    # Windows' GDI cuts off whatever lies above usWinAscent or below usWinDescent, so those
    # span every glyph a Windows-1252 text can show (the capitals' accents rise to 11 pixels);
    # the line itself is the typographic ascent and descent, which the other platforms use.
    shown = cp1252_glyphs(font)
    win_ascent = max([ASCENT] + [g.bbx[3] + g.bbx[1] for g in shown]) * PIXEL_UNITS
    win_descent = max([0] + [-g.bbx[3] for g in shown]) * PIXEL_UNITS
    fb.setupHorizontalHeader(ascent=ascent, descent=-descent, lineGap=0)
    family = "Kovo Sans"
    notice = font.properties.get("COPYRIGHT", "")
    fb.setupNameTable({
        "copyright": notice,
        "familyName": family,
        "styleName": style,
        "uniqueFontIdentifier": "%s %s %s" % (family, style, os.path.basename(font.path)),
        "fullName": "%s %s" % (family, style),
        "psName": "KovoSans-%s" % style,
        "version": "Version 2.0",
        "description": "Outline squares of the %d-pixel bitmap font %s" % (PIXEL_SIZE, os.path.basename(font.path)),
    })
    # fsSelection: bit 5 bold, bit 6 regular, bit 7 use the typographic ascent and descent.
    fb.setupOS2(version=4, usWeightClass=700 if bold else 400,
                fsSelection=(1 << 5 if bold else 1 << 6) | 1 << 7,
                sTypoAscender=ascent, sTypoDescender=-descent, sTypoLineGap=0,
                usWinAscent=win_ascent, usWinDescent=win_descent,
                ulCodePageRange1=1,  # Latin 1 (Windows-1252)
                ulCodePageRange2=0,
                achVendID="KOVO")
    fb.font["OS/2"].recalcUnicodeRanges(fb.font)
    fb.setupPost(keepGlyphNames=False)
    # No gridfitting and no grey at any size: the outlines already sit on the pixel grid.
    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0}
    fb.font["gasp"] = gasp
    head = fb.font["head"]
    head.macStyle = 1 if bold else 0
    # The same bytes from the same font at every build: dated by SOURCE_DATE_EPOCH when the
    # build sets it, else by the version's fixed date, never by the clock.
    from fontTools.misc.timeTools import timestampSinceEpoch
    head.created = head.modified = timestampSinceEpoch(int(os.environ.get("SOURCE_DATE_EPOCH", RELEASE_EPOCH)))
    fb.font.recalcTimestamp = False
    return fb.font


# ---------------------------------------------------------------------------------------------

def write_atomically(path, data):
    """Writes `data` (bytes) to `path` through a temporary file beside it."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".fontgen-")
    try:
        os.chmod(tmp, 0o644)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


USAGE = ("usage: fontgen.py table REGULAR.bdf BOLD.bdf OUT.cpp\n"
         "       fontgen.py ttf Regular|Bold IN.bdf OUT.ttf\n")


def main(argv):
    try:
        if len(argv) == 5 and argv[1] == "table":
            fonts = [("Regular", read_bdf(argv[2])), ("Bold", read_bdf(argv[3]))]
            write_atomically(argv[4], table_source(fonts).encode("ascii"))
        elif len(argv) == 5 and argv[1] == "ttf":
            import io
            face = outline_face(read_bdf(argv[3]), argv[2])
            buf = io.BytesIO()
            face.save(buf)
            write_atomically(argv[4], buf.getvalue())
        else:
            sys.stderr.write(USAGE)
            return 2
    except BdfError as e:
        sys.stderr.write("fontgen: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
