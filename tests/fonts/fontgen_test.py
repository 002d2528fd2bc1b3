"""The font generator: what it refuses, how it reads a BDF font, and the outlines it makes.
Run as: fontgen_test.py TOOLS_FONTGEN_DIR RESOURCES_FONTS_DIR"""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, sys.argv.pop(1))
FONTS_DIR = sys.argv.pop(1)
import fontgen  # noqa: E402

try:
    import fontTools  # noqa: F401
    HAVE_FONTTOOLS = True
except ImportError:
    HAVE_FONTTOOLS = False


def glyph(name, code, rows, bbx="4 3 0 0", dwidth="5 0"):
    body = "".join(r + "\n" for r in rows)
    return ("STARTCHAR %s\nENCODING %s\nSWIDTH 500 0\nDWIDTH %s\nBBX %s\nBITMAP\n%sENDCHAR\n"
            % (name, code, dwidth, bbx, body))


def font(*glyphs, properties="DEFAULT_CHAR 0\n"):
    return ("STARTFONT 2.1\nFONT test\nSIZE 8 100 100\nFONTBOUNDINGBOX 4 3 0 0\nSTARTPROPERTIES 1\n"
            + properties + "ENDPROPERTIES\nCHARS %d\n" % len(glyphs) + "".join(glyphs) + "ENDFONT\n")


A = glyph("A", 65, ["F0", "90", "60"])


class Refusals(unittest.TestCase):
    """Every malformed font stops the generator with the file, the line and the fault, and
    leaves the output as it was."""

    CASES = [
        ("empty file", "", "empty file, no STARTFONT"),
        ("no STARTFONT", "FONT x\n", ":1: a BDF font starts with STARTFONT"),
        ("no ENDFONT", font(A)[:-len("ENDFONT\n")], "ends without ENDFONT"),
        ("ends inside a glyph", font(A).split("ENDCHAR")[0], "ends inside glyph A (line 9)"),
        ("no glyphs", font(), "no glyphs"),
        ("encoding not a number", font(glyph("A", "x", ["F0", "90", "60"])), ":10: ENCODING: 'x' is not a whole number"),
        ("BBX short of numbers", font(glyph("A", 65, [], bbx="4 3")), ":13: BBX needs 4 numbers, found 2"),
        ("BBX too wide", font(glyph("A", 65, ["F0"], bbx="33 1 0 0")), "BBX 33 1 0 0 out of range"),
        ("row of three digits", font(glyph("A", 65, ["F0", "900", "60"])), ":16: glyph A: row '900' is not 2 hex digits"),
        ("row not hex", font(glyph("A", 65, ["F0", "G0", "60"])), "row 'G0' is not 2 hex digits"),
        ("row with 0x", font(glyph("A", 65, ["F0", "0x", "60"])), "row '0x' is not 2 hex digits"),
        ("two words in a row", font(glyph("A", 65, ["F0", "90 60"])), "a bitmap row is one hex number"),
        ("fewer rows than BBX", font(glyph("A", 65, ["F0", "90"])), "glyph A has 2 bitmap rows, its BBX says 3"),
        ("more rows than BBX", font(glyph("A", 65, ["F0", "90", "60", "60"])), "more rows than its BBX height 3"),
        ("no DWIDTH", font(glyph("A", 65, ["F0", "90", "60"]).replace("DWIDTH 5 0\n", "")), "glyph A has no DWIDTH"),
        ("no ENCODING", font(glyph("A", 65, ["F0", "90", "60"]).replace("ENCODING 65\n", "")), "glyph A has no ENCODING"),
        ("BITMAP before BBX", font(glyph("A", 65, ["F0"]).replace("BBX 4 3 0 0\n", "")), "glyph A: BITMAP before BBX"),
        ("ENDCHAR without BITMAP", font("STARTCHAR A\nENCODING 65\nENDCHAR\n"), "glyph A ends without a BITMAP"),
        ("nested STARTCHAR", font("STARTCHAR A\nENCODING 65\n" + A), "STARTCHAR inside glyph A"),
        ("ENCODING outside a glyph", font("ENCODING 65\n" + A), "ENCODING outside a glyph"),
        ("bad DEFAULT_CHAR", font(A, properties="DEFAULT_CHAR zero\n"), "DEFAULT_CHAR 'zero' is not a whole number"),
        ("a number with an underscore", font(glyph("A", "6_5", ["F0", "90", "60"])), "'6_5' is not a whole number"),
        ("a code beyond Unicode", font(glyph("A", 0x110000, ["F0", "90", "60"])), "ENCODING 1114112 is beyond Unicode"),
        ("not Unicode codes", font(A, properties="CHARSET_REGISTRY \"ISO8859\"\n"), "encoded in ISO8859"),
        ("not ASCII", font(A).replace("FONT test", "FONT t\u00e9st"), "is not ASCII"),
    ]

    def run_generator(self, text):
        with tempfile.TemporaryDirectory() as d:
            bdf = os.path.join(d, "in.bdf")
            out = os.path.join(d, "out.cpp")
            with open(bdf, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            with open(out, "w") as f:
                f.write("before")
            err = io.StringIO()
            with contextlib.redirect_stderr(err):
                rc = fontgen.main(["fontgen.py", "table", bdf, bdf, out])
            with open(out) as f:
                kept = f.read()
            leftovers = sorted(set(os.listdir(d)) - {"in.bdf", "out.cpp"})
            return rc, err.getvalue().replace(bdf, "in.bdf"), kept, leftovers

    def test_malformed_fonts_are_refused_with_the_reason(self):
        for name, text, reason in self.CASES:
            with self.subTest(name):
                rc, err, kept, leftovers = self.run_generator(text)
                self.assertEqual(rc, 1)
                self.assertTrue(err.startswith("fontgen: in.bdf"), err)
                self.assertIn(reason, err)
                self.assertEqual(kept, "before")
                self.assertEqual(leftovers, [])

    def test_a_missing_file_is_named(self):
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            rc = fontgen.main(["fontgen.py", "table", "/nonexistent/r.bdf", "/nonexistent/b.bdf", "/nonexistent/o.cpp"])
        self.assertEqual(rc, 1)
        self.assertIn("/nonexistent/r.bdf: No such file or directory", err.getvalue())


class Reading(unittest.TestCase):
    def ink(self, text, code):
        g = fontgen.parse_bdf(text).glyphs[code]
        return ["".join("#" if (c, r) in set(g.ink()) else "." for c in range(g.bbx[0])) for r in range(g.bbx[1])]

    def test_rows_in_the_forms_fonts_write_them(self):
        cases = [
            ("upper case", font(A), ["####", "#..#", ".##."]),
            ("lower case", font(glyph("A", 65, ["f0", "90", "60"])), ["####", "#..#", ".##."]),
            ("CRLF and blanks", font(glyph("A", 65, [" F0 \r", "\t90\r", "60  \r"])).replace("\n", "\r\n"),
             ["####", "#..#", ".##."]),
            ("padding bits beyond the width are no ink", font(glyph("A", 65, ["FF", "9F", "6F"])), ["####", "#..#", ".##."]),
            ("nine pixels take two bytes", font(glyph("A", 65, ["FF80", "8080"], bbx="9 2 0 0")),
             ["#########", "#.......#"]),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.ink(text, 65), expected)

    def test_which_glyph_each_windows_1252_byte_shows(self):
        f = fontgen.parse_bdf(font(glyph("default", 0, ["F0", "F0", "F0"]), A,
                                   glyph("A again", 65, ["60", "60", "60"]),
                                   glyph("euro", 0x20AC, ["F0", "F0", "F0"]),
                                   glyph("unreachable", -1, ["F0", "F0", "F0"])))
        names = [g.name for g in fontgen.cp1252_glyphs(f)]
        cases = [(0x41, "A again"),  # a later glyph with the same code replaces the earlier
                 (0x80, "euro"),  # 0x80 is U+20AC in Windows-1252
                 (0x81, "default"),  # a hole of the code page
                 (0x01, "default"), (0x7F, "default"),  # control characters
                 (0x42, "default")]  # a character the font lacks
        for byte, name in cases:
            self.assertEqual(names[byte], name, hex(byte))
        self.assertNotIn("unreachable", names)

    def test_glyph_names_cannot_reach_into_the_generated_source(self):
        f = fontgen.parse_bdf(font(glyph("A\\", 65, ["F0", "90", "60"]), glyph("B*/\"", 66, ["F0", "90", "60"])))
        source = fontgen.table_source([("Regular", f)])
        line = [ln for ln in source.split("\n") if "// 41 " in ln][0]
        self.assertTrue(line.endswith("// 41 A_"), line)
        self.assertNotIn("\\", source)
        self.assertNotIn("*/", source)

    def test_without_default_char_the_lowest_code_stands_in(self):
        f = fontgen.parse_bdf(font(A, glyph("space", 32, ["00", "00", "00"]), properties="FOUNDRY \"x\"\n"))
        self.assertEqual(fontgen.cp1252_glyphs(f)[1].name, "space")


def winding(contours, px, py):
    """The winding number of the contours around the point (px, py)."""
    w = 0
    for pts in contours:
        for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
            if y0 <= py < y1 and x0 + (py - y0) * (x1 - x0) / (y1 - y0) > px:
                w += 1
            elif y1 <= py < y0 and x0 + (py - y0) * (x1 - x0) / (y1 - y0) > px:
                w -= 1
    return w


def area(pts):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1])) / 2


def squares(picture):
    """'#' cells of an ASCII picture as (x, y) squares, y up, the last line at y 0."""
    lines = picture.strip("\n").split("\n")
    return {(x, len(lines) - 1 - r) for r, line in enumerate(lines) for x, ch in enumerate(line) if ch == "#"}


class Contours(unittest.TestCase):
    CASES = [
        # name, picture, contours, corner points, outer contours (clockwise)
        ("one square", "#", 1, 4, 1),
        ("a bar merges into one rectangle", "####", 1, 4, 1),
        ("an L", "#.\n#.\n##", 1, 6, 1),
        ("a ring has a hole", "###\n#.#\n###", 2, 8, 1),
        ("squares touching at a corner stay apart", "#.\n.#", 2, 8, 2),
        ("a checkerboard", "#.#\n.#.\n#.#", 5, 20, 5),
        ("a hole touching the outside at a corner", "##.\n#.#\n.##", 2, 12, 2),
        ("an O with an L-shaped hole", "####\n#..#\n#.##\n####", 2, 10, 1),
    ]

    def test_each_edge_once_no_overlap_both_fill_rules_agree(self):
        for name, picture, n, corners, outers in self.CASES:
            with self.subTest(name):
                ink = squares(picture)
                contours = fontgen.pixel_contours(ink)
                self.assertEqual(len(contours), n)
                self.assertEqual(sum(len(c) for c in contours), corners)
                self.assertEqual(sum(area(c) < 0 for c in contours), outers)  # clockwise, y up
                self.assertEqual(-sum(area(c) for c in contours), len(ink))
                for x in range(-1, 6):
                    for y in range(-1, 6):
                        w = winding(contours, x + 0.5, y + 0.5)
                        self.assertIn(w, (0, -1) if (x, y) in ink else (0,), (x, y))  # even-odd = non-zero
                        self.assertEqual(w != 0, (x, y) in ink, (x, y))


@unittest.skipUnless(HAVE_FONTTOOLS, "fontTools is not installed")
class OutlineFaces(unittest.TestCase):
    def test_every_glyph_is_its_pixels(self):
        from fontTools.ttLib import TTFont
        u = fontgen.PIXEL_UNITS
        for style, file in (("Regular", "helvR08.bdf"), ("Bold", "helvB08.bdf")):
            bdf = fontgen.read_bdf(os.path.join(FONTS_DIR, file))
            buf = io.BytesIO()
            fontgen.outline_face(bdf, style).save(buf)
            buf.seek(0)
            ttf = TTFont(buf)
            self.assertEqual(ttf["head"].unitsPerEm, 11 * u)
            self.assertEqual((ttf["hhea"].ascent, ttf["hhea"].descent), (10 * u, -3 * u))
            self.assertEqual((ttf["OS/2"].usWeightClass, ttf["head"].macStyle), (700, 1) if style == "Bold" else (400, 0))
            names = {r.nameID: r.toUnicode() for r in ttf["name"].names}
            self.assertEqual((names[1], names[2]), ("Kovo Sans", style))
            cmap = ttf.getBestCmap()
            self.assertEqual(sorted(cmap), sorted(bdf.glyphs))
            self.assertEqual(len(bdf.glyphs), 754)
            glyf, hmtx = ttf["glyf"], ttf["hmtx"]
            # GDI cuts glyphs off outside usWinAscent and usWinDescent: no character of
            # Windows-1252 may reach beyond them.
            for g in fontgen.cp1252_glyphs(bdf):
                tg = glyf[cmap[g.code]] if g.code in cmap else glyf[".notdef"]
                if tg.numberOfContours > 0:
                    self.assertLessEqual(tg.yMax, ttf["OS/2"].usWinAscent, g.name)
                    self.assertLessEqual(-tg.yMin, ttf["OS/2"].usWinDescent, g.name)
            for code, g in bdf.glyphs.items():
                name = cmap[code]
                w, h, xo, yo = g.bbx
                ink = {(xo + c, yo + h - 1 - r) for c, r in g.ink()}
                tg = glyf[name]
                contours = []
                if tg.numberOfContours > 0:
                    coords, ends, _ = tg.getCoordinates(glyf)
                    start = 0
                    for end in ends:
                        contours.append([(x / u, y / u) for x, y in coords[start:end + 1]])
                        start = end + 1
                around = {(x, y): winding(contours, x + 0.5, y + 0.5)
                          for x in range(xo - 1, xo + w + 1) for y in range(yo - 1, yo + h + 1)}
                self.assertEqual({p for p, n in around.items() if n != 0}, ink, "%s U+%04X" % (style, code))
                self.assertLessEqual(set(around.values()), {0, -1}, "%s U+%04X" % (style, code))
                self.assertTrue(all(x == int(x) and y == int(y) for c in contours for x, y in c))
                advance, lsb = hmtx[name]
                self.assertEqual(advance, g.advance * u, name)
                self.assertEqual(lsb, tg.xMin if ink else 0, name)


if __name__ == "__main__":
    unittest.main()
