"""Starts the built program on its own Xvfb display with openbox and, driven by the keyboard and
the mouse as a user would, takes a screenshot of each of its three windows: the main window, the
preview (the generate button with a photo typed in) and About (F10, Right, Down, Enter). Each is
checked against its layout and against the bundled bitmap font: at 96 dpi the combo boxes' prompts
have the font's very pixels, the radio group's caption sits on its frame; at any scale the text is
two-coloured and the pictures keep their own pixels. Then the traps a user meets: each window at
its layout position; F10 draws the highlighted menu; a minimised preview comes back
with the generate button; a metafile photo shows the card beneath where it draws nothing; after a bad
photo's error box one click closes the preview; a 264-character message is wrapped inside the screen.
A SCALE below 1 is taken as 1, which the program says on its terminal.

    main_window_screenshot.py PROGRAM ARTIFACTS FONT.bdf TEMPLATE.bmp ABOUT.bmp [SCALE]

The screenshots are kept in ARTIFACTS (main_window@SCALE.png, preview@SCALE.png, about@SCALE.png)."""
import os
import shutil
import subprocess
import sys
import time

from e2e_common import XWindows, normalised, wait_for

SKIP = 77
WINDOWS = {  # caption to look for, client size at 96 dpi, layout position
    "main": ("Card Generator v2.0", 346, 333, (183, 40)),
    "preview": ("Yuor Card", 354, 246, (175, 116)),
    "about": ("About...", 435, 210, (194, 87)),
}
BOX_TITLE = "^Kovo Card Generator v2.0$"


def write_line_wmf(path):
    """A placeable WMF, 100 x 100 units, that draws one black line across its middle and nothing
    else."""
    import struct
    records = (struct.pack("<IHhh", 5, 0x0214, 50, 0) + struct.pack("<IHhh", 5, 0x0213, 50, 100)
               + struct.pack("<IH", 3, 0))
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(records)) // 2, 0, 5, 0)
    checksum = 0
    for word in struct.unpack("<10H", struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 100, 100, 96, 0)):
        checksum ^= word
    with open(path, "wb") as f:
        f.write(struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, 100, 100, 96, 0, checksum) + header + records)


def need(tool):
    path = shutil.which(tool)
    if not path:
        print("SKIP: %s is not installed" % tool)
        sys.exit(SKIP)
    return path


def start_xvfb():
    """Xvfb on a display number it picks itself, so tests running side by side never share one."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


def read_bdf(path):
    """The glyphs of a BDF font by code point: (advance, width, height, x offset, y offset, rows)."""
    glyphs, enc, dwidth, bbx, rows, in_bitmap = {}, None, 0, None, [], False
    with open(path, encoding="latin-1") as f:
        for line in f:
            p = line.split()
            if not p:
                continue
            if p[0] == "ENCODING":
                enc = int(p[1])
            elif p[0] == "DWIDTH":
                dwidth = int(p[1])
            elif p[0] == "BBX":
                bbx = [int(v) for v in p[1:5]]
            elif p[0] == "BITMAP":
                in_bitmap, rows = True, []
            elif p[0] == "ENDCHAR":
                glyphs[enc] = (dwidth, bbx[0], bbx[1], bbx[2], bbx[3], rows)
                in_bitmap = False
            elif in_bitmap:
                rows.append(int(p[0], 16) << (32 - 4 * len(p[0])))
    return glyphs


def font_ink(glyphs, text):
    """The set pixels of `text` in the bitmap font, its 13-pixel cell's baseline at row 11."""
    ink, pen = set(), 0
    for ch in text:
        advance, w, h, xo, yo, rows = glyphs[ord(ch)]
        for r, bits in enumerate(rows):
            for c in range(w):
                if bits & (1 << (31 - c)):
                    ink.add((pen + xo + c, 11 - yo - h + r))
        pen += advance
    return ink


class Display(XWindows):
    def __init__(self, program, env):
        self.program, self.env, self.procs = program, env, []

    def run(self, *command, **kw):
        return subprocess.run(list(command), env=self.env, capture_output=True, text=True, **kw)

    def frame_extents(self, win):
        """Left, right, top, bottom of the window manager's frame."""
        out = self.run("xprop", "-id", win, "_NET_FRAME_EXTENTS").stdout
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in out.split("=", 1)[1].split(","))

    def viewable(self, win):
        return "IsViewable" in self.run("xwininfo", "-id", win).stdout

    def active(self):
        return self.run("xdotool", "getactivewindow").stdout.strip()

    def boxes(self):
        return self.run("xdotool", "search", "--onlyvisible", "--name", BOX_TITLE).stdout.split()

    def type_into(self, x, y, text):
        self.click(x, y)
        self.key("ctrl+a")
        self.run("xdotool", "type", "--delay", "2", text)

    def shot(self, path):
        from PIL import Image  # /usr/bin/python3 has PIL
        subprocess.run(["import", "-display", self.env["DISPLAY"], "-window", "root", path], env=self.env, check=True)
        return Image.open(path).convert("RGB")

    def key(self, *keys):
        """Keys to the window with the focus, through the X server's test extension."""
        for k in keys:
            self.run("xdotool", "key", k)
            time.sleep(0.15)

    def click(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")
        time.sleep(0.2)


def main():
    program, artifacts, bdf, template_path, about_path = sys.argv[1:6]
    asked = float(sys.argv[6]) if len(sys.argv) > 6 else 1.0
    # Below 1 the program takes the factor as 1.
    scale = max(asked, 1.0)
    for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "import"):
        need(tool)
    from PIL import Image

    os.makedirs(artifacts, exist_ok=True)
    glyphs = read_bdf(bdf)
    template = Image.open(template_path).convert("RGB")
    about_picture = Image.open(about_path).convert("RGB")
    photo = os.path.join(artifacts, "photo@%g.bmp" % scale)
    Image.new("RGB", (20, 30), (0, 0, 200)).save(photo)

    procs = []
    xvfb, display = start_xvfb()
    procs.append(xvfb)
    env = dict(os.environ, DISPLAY=display)
    for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"):
        env.pop(name, None)
    if asked != 1.0:
        env["QT_SCALE_FACTOR"] = "%g" % asked
    d = Display(program, env)
    problems = []
    tag = "%g" % asked

    def px_of(shot, origin):
        return lambda cx, cy: shot.getpixel((origin[0] + int(cx * scale), origin[1] + int(cy * scale)))

    def client_origin(name, win):
        x, y, w, h = d.geometry(win)
        _, cw, ch, (lx, ly) = WINDOWS[name]
        # The frame's outer corner at the layout's position: xwininfo gives the window inside
        # the frame, _NET_FRAME_EXTENTS the frame around it.
        left, _, top, _ = d.frame_extents(win)
        if abs(x - left - lx * scale) > 1 or abs(y - top - ly * scale) > 1:
            problems.append("%s: frame at %d,%d, the layout's %d,%d at %g is %g,%g"
                            % (name, x - left, y - top, lx, ly, scale, lx * scale, ly * scale))
        if abs(w - cw * scale) > 1:
            problems.append("%s: width %d, the layout's %d at %g is %g" % (name, w, cw, scale, cw * scale))
        # A fractional scale may round the client's height either way.
        menu = h - int(ch * scale)
        if menu < -1 or menu > 60 * scale:
            problems.append("%s: height %d holds no %d-pixel client area" % (name, h, int(ch * scale)))
        return x, y + max(menu, 0)

    def grey_in(shot, origin, box, colours, what):
        """Pixels in `box` (layout pixels) of none of `colours`: antialiasing or blending."""
        x0, y0, x1, y1 = (int(v * scale) for v in box)
        if scale != int(scale):  # edges fall between device pixels
            x0, y0, x1, y1 = x0 + 1, y0 + 1, x1 - 1, y1 - 1
        stray = sum(1 for yy in range(y0, y1) for xx in range(x0, x1)
                    if shot.getpixel((origin[0] + xx, origin[1] + yy)) not in colours)
        if stray:
            problems.append("%s: %d pixels of a third colour" % (what, stray))

    try:
        procs.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        app = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        procs.append(app)

        # The main window.
        win = wait_for(lambda: d.find(WINDOWS["main"][0]), 20, "the main window")
        time.sleep(0.8)  # let it paint
        origin = client_origin("main", win)
        shot = d.shot(os.path.join(artifacts, "main_window@%s.png" % tag))
        px = px_of(shot, origin)
        for cx, cy in [(340, 5), (100, 140), (300, 100), (5, 150), (340, 270)]:
            if px(cx, cy) != (0, 0, 0):
                problems.append("main: background at %d,%d is %s, not black" % (cx, cy, px(cx, cy)))
        for name, lx, ly, lw in [("Nome", 16, 0, 28), ("Cognome", 168, 0, 45), ("Nick Jappo", 16, 56, 54),
                                 ("Data di nascita", 8, 160, 71), ("Foto", 8, 272, 21)]:
            red = sum(1 for cy in range(ly, ly + 13) for cx in range(lx, lx + lw) if px(cx, cy) == (255, 0, 0))
            if red < 10:
                problems.append("main: label %r at %d,%d shows %d red pixels" % (name, lx, ly, red))
            grey_in(shot, origin, (lx, ly, lx + lw, ly + 13), {(0, 0, 0), (255, 0, 0)}, "label " + name)
        # The combo boxes' prompts, inside their text fields (left of the arrow).
        for text, bx, by, bw in [("Giorno", 8, 176, 57), ("Mese", 72, 176, 49), ("Gruppo Sanguigno", 144, 224, 113)]:
            box = (bx + 2, by + 3, bx + bw - 22, by + 18)
            grey_in(shot, origin, box, {(0, 0, 0), (255, 255, 255)}, "prompt " + text)
            if scale == 1.0:
                seen = {(xx, yy) for yy in range(box[1], box[3]) for xx in range(box[0], box[2])
                        if px(xx, yy) == (0, 0, 0)}
                expected = normalised(font_ink(glyphs, text))
                off = len(normalised(seen) ^ expected)
                print("prompt %r: %d pixels, %d off the bitmap font's" % (text, len(seen), off))
                if off:
                    problems.append("prompt %r: %d pixels differ from the bitmap font's" % (text, off))
        # The radio group's frame: its top line about half a text cell below the group's top
        # (48), visible on black, with the caption's red across it.
        top = next((cy for cy in range(48, 70) if sum(px(200, cy)) > 150), None)
        print("radio group frame top at y %s (%s)" % (top, px(200, top) if top is not None else "-"))
        if top is None or abs(top - 54) > 1:
            problems.append("main: the radio group's frame top is at %s, not at 54" % top)
        elif not any(px(cx, cy) == (255, 0, 0) for cx in range(152, 170) for cy in range(top, top + 5)):
            problems.append("main: the caption \"Sex\" does not reach across the frame's top line")
        face = [px(cx, 321) for cx in range(20, 330, 10)]
        if sum(1 for c in face if sum(c) > 300) < len(face) * 0.6:
            problems.append("main: no button face at the generate button's place")

        # The preview: a photo typed into the path field, then the generate button.
        d.click(origin[0] + int(100 * scale), origin[1] + int(298 * scale))
        d.key("ctrl+a")
        d.run("xdotool", "type", "--delay", "5", photo)
        d.click(origin[0] + int(176 * scale), origin[1] + int(321 * scale))
        pwin = wait_for(lambda: d.find(WINDOWS["preview"][0]), 10, "the preview window")
        time.sleep(0.6)
        porigin = client_origin("preview", pwin)
        pshot = d.shot(os.path.join(artifacts, "preview@%s.png" % tag))
        ppx = px_of(pshot, porigin)
        # The template, shifted 8 pixels left, pixel for pixel where nothing covers it.
        wrong = [(cx, cy) for cx, cy in [(0, 0), (150, 20), (200, 170), (300, 90), (340, 200)]
                 if ppx(cx, cy) != template.getpixel((cx + 8, cy))]
        if wrong:
            problems.append("preview: template pixels differ at %s" % wrong)
        if ppx(30, 40) != (0, 0, 200):
            problems.append("preview: the photo is not shown (%s at 30,40)" % (ppx(30, 40),))

        # About, from the keyboard: F10 into the menu bar, Right to Help, Down opens it on
        # "About...", Enter runs it.
        d.click(origin[0] + int(340 * scale), origin[1] + int(5 * scale))  # back to the main window, clear of the preview
        d.key("F10", "Right", "Down", "Return")
        awin = wait_for(lambda: d.find(WINDOWS["about"][0]), 10, "the About window (F10, Right, Down, Enter)")
        time.sleep(0.6)
        aorigin = client_origin("about", awin)
        ashot = d.shot(os.path.join(artifacts, "about@%s.png" % tag))
        apx = px_of(ashot, aorigin)
        wrong = [(cx, cy) for cx, cy in [(0, 0), (70, 90), (139, 188), (20, 150)]
                 if apx(288 + cx, 16 + cy) != about_picture.getpixel((cx, cy))]
        if wrong:
            problems.append("about: picture pixels differ at %s" % wrong)
        for ly in (24, 40, 56, 88):
            grey_in(ashot, aorigin, (24, ly, 250, ly + 13), {(0, 0, 0), (255, 0, 0)}, "about: credit line at %d" % ly)

        # F10 gives the menu bar the keyboard and draws its first menu highlighted; Escape
        # leaves it as it was.
        d.click(origin[0] + int(340 * scale), origin[1] + int(5 * scale))
        fwin = d.find(WINDOWS["main"][0])
        fx, fy, _, _ = d.geometry(fwin)
        item = (fx + 1, fy + 2, fx + int(28 * scale), fy + int(16 * scale))  # "File" on the bar

        def bar_item():
            img = d.shot(os.path.join(artifacts, "menu@%s.png" % tag))
            return [img.getpixel((xx, yy)) for yy in range(item[1], item[3]) for xx in range(item[0], item[2])]

        before = bar_item()
        d.key("F10")
        lit = bar_item()
        d.key("Escape")
        changed = sum(1 for a, b in zip(before, lit) if a != b)
        print("F10: %d of %d pixels of \"File\" change" % (changed, len(before)))
        if changed < len(before) // 3:
            problems.append("F10: the highlighted menu is not drawn (%d of %d pixels change)" % (changed, len(before)))

        # A minimised preview comes back, in front with the focus, with the generate button.
        d.run("xdotool", "windowminimize", pwin)
        wait_for(lambda: not d.viewable(pwin), 5, "the preview to be minimised")
        d.click(origin[0] + int(176 * scale), origin[1] + int(321 * scale))
        try:
            wait_for(lambda: d.viewable(pwin) and d.active() == pwin, 5, "the minimised preview to come back")
        except RuntimeError as e:
            problems.append("preview: %s" % e)

        def type_photo(path):
            """Into the photo path field, which the preview covers in part: out of its way first."""
            if d.viewable(pwin):
                d.run("xdotool", "windowminimize", pwin)
                wait_for(lambda: not d.viewable(pwin), 5, "the preview to be minimised")
            d.type_into(origin[0] + int(100 * scale), origin[1] + int(298 * scale), path)

        # A metafile photo: where it draws nothing, the card beneath shows, as on the saved card.
        wmf = os.path.join(artifacts, "line@%s.wmf" % tag)
        write_line_wmf(wmf)
        type_photo(wmf)
        d.click(origin[0] + int(176 * scale), origin[1] + int(321 * scale))
        time.sleep(0.6)
        porigin = client_origin("preview", pwin)
        mshot = d.shot(os.path.join(artifacts, "metafile@%s.png" % tag))
        mpx = px_of(mshot, porigin)
        wrong = [(cx, cy) for cx, cy in [(20, 12), (60, 30), (100, 100), (40, 110)]
                 if mpx(cx, cy) != template.getpixel((cx + 8, cy))]
        if wrong:
            problems.append("preview: the metafile photo hides the card at %s (%s)"
                            % (wrong, [mpx(cx, cy) for cx, cy in wrong]))
        if not any(mpx(60, cy) == (0, 0, 0) for cy in range(60, 75)):
            problems.append("preview: the metafile's line is not drawn")

        # A photo that is not there: the error box, closed with Enter, then one click on
        # "Chiudi l'anteprima" closes the preview.
        type_photo(os.path.join(artifacts, "manca.bmp"))
        d.click(origin[0] + int(176 * scale), origin[1] + int(321 * scale))
        box = wait_for(lambda: (d.boxes() or [None])[-1], 10, "the error box of a missing photo")
        short_height = d.geometry(box)[3]
        d.key("Return")
        wait_for(lambda: not d.boxes(), 5, "the error box to close")
        time.sleep(0.3)
        d.click(porigin[0] + int(176 * scale), porigin[1] + int(234 * scale))
        time.sleep(0.6)
        if d.boxes():
            problems.append("preview: the click on \"Chiudi l'anteprima\" brought the error box again")
            d.key("Return")
        elif d.viewable(pwin):
            problems.append("preview: one click on \"Chiudi l'anteprima\" did not close it")

        # A 264-character message: wrapped inside the screen.
        prefix = "Cannot open file "
        long_path = os.path.join(artifacts, "Vacanze 2023", "")
        while len(prefix) + len(long_path) + 1 < 264:
            long_path += "IMG_20230812_101010_"
        long_path = long_path[:264 - len(prefix) - 1 - 4] + ".bmp"
        type_photo(long_path)
        d.click(origin[0] + int(176 * scale), origin[1] + int(321 * scale))
        box = wait_for(lambda: (d.boxes() or [None])[-1], 10, "the error box of the long path")
        time.sleep(0.3)
        d.shot(os.path.join(artifacts, "long_message@%s.png" % tag))
        bx, by, bw, bh = d.geometry(box)
        left, right, top, bottom = d.frame_extents(box)
        sw, sh = 1280, 1024
        if bx - left < 0 or by - top < 0 or bx + bw + right > sw or by + bh + bottom > sh:
            problems.append("the long message's box at %d,%d %dx%d is not inside the screen" % (bx, by, bw, bh))
        if bh <= short_height:
            problems.append("the long message is not wrapped (its box is %d high, a short one's %d)" % (bh, short_height))
        print("long message: box %dx%d, a one-line box %d high" % (bw, bh, short_height))
        d.key("Return")

        if app.poll() is not None:
            problems.append("the program exited early: %s" % app.stderr.read().decode(errors="replace"))
        print("scale %s: main client at %d,%d, preview at %d,%d, About at %d,%d; screenshots in %s"
              % (tag, origin[0], origin[1], porigin[0], porigin[1], aorigin[0], aorigin[1], artifacts))
        if asked < 1.0:
            app.terminate()
            _, err = app.communicate(timeout=5)
            err = err.decode(errors="replace")
            if "shown at 1" not in err or err.count("QT_SCALE_FACTOR=%g" % asked) != 1:
                problems.append("scale %g: the program does not say once that it takes it as 1 (%r)" % (asked, err))
        if problems:
            print("\n".join(problems))
            return 1
        return 0
    except RuntimeError as e:  # a step that never came: what went wrong before it, and it
        print("\n".join(problems + [str(e)]))
        return 1
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


if __name__ == "__main__":
    sys.exit(main())
