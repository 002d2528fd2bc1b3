"""The Windows program under Wine on a virtual X display: each of its three windows found on the
screen (the main window; the preview, from the generate button after a name, a nickname and a
photo are typed in; About, from the menu by the keyboard: F10, Right, Down, Enter), screenshot,
and every label it shows compared pixel for pixel with the same text drawn by the Linux build's
canvas in the bundled face (tests/e2e/render_label.cpp), at the place the window's layout table
(ui/Unit1.cpp, Unit2.cpp, Unit3.cpp) gives it inside the window's client area. A label hidden by its
layout must show nothing; on the preview, the labels lie over the card template and the photo.
The controls' own texts (fields, combo box prompts, buttons, the radio group's caption and items,
the check box), which Windows draws in the program's outline face, must show the bundled face's
very pixels too, each whole and in its one colour.

    wine_windows.py RENDER_LABEL WINE_RUN UI_SOURCES TEMPLATE.bmp ARTIFACTS

The program is KOVO_WINDOWS_PROGRAM (the Windows build's ui/kovo-card-generator.exe, which
scripts/test-windows.sh sets once it has built it); unset, or without Wine, the test skips (77).
A program that is not an .exe runs as it is (the Linux program, to try the harness itself).
It runs under Wine as the Windows tests do (cmake/wine-run.sh: the build's pinned font
configuration) but in a prefix and a Wine server of its own (wine-prefix-e2e in the Windows build,
made at its first run), so that its desktop is this display's, at 96 dpi; Xvfb 1280x1024, 24-bit,
96 dpi, with openbox. Screenshots and the pictures of any label that differs go to ARTIFACTS."""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

from e2e_common import XWindows, normalised, wait_for

SKIP = 77
SCREEN = (1280, 1024)
# Caption to find (a regular expression), layout file, client size at 96 dpi.
WINDOWS = {
    "main": (r"Card Generator v2\.0-", "Unit1.cpp", 346, 333),
    "preview": (r"^Yuor Card", "Unit2.cpp", 354, 246),
    "about": (r"^About\.\.\.$", "Unit3.cpp", 435, 210),
}
# clNone: a form without a colour of its own is white.
COLOURS = {"clRed": (255, 0, 0), "clBlack": (0, 0, 0), "clWindowText": (0, 0, 0), "clNone": (255, 255, 255)}
# What the preview's labels say after the entries below, the day and the month left unpicked.
FIRST, SURNAME, NICK = "Mario", "Rossi", "Jappo"
PREVIEW_TEXTS = {"Label3": "245", "Label5": "88", "Label6": NICK, "Label7": FIRST + " " + SURNAME}
PHOTO_COLOUR = (0, 0, 200)
# The controls' own texts, drawn by Windows in the program's outline face: the ink of each (the
# pixels of exactly its colour inside the control, its frame and arrow left out: left, top,
# right, bottom insets), one band of rows per text it shows (a radio group's caption, then its
# items; a closed combo box's prompt), against the bundled face's pixels of the same text.
# A 17-pixel button's text reaches within 2 pixels of its edges; the preview's button has the
# focus, whose dotted rectangle lies 3 pixels inside it; a combo box's arrow is Windows' scroll
# bar width (17 pixels) inside its 2-pixel border.
CONTROL_TEXTS = {
    "main": [(name, (0, 0, 0), (3, 3, 3, 3)) for name in ("Edit4", "Edit5", "Edit6", "Edit7")]
    + [(name, (0, 0, 0), (3, 2, 3, 2)) for name in ("Button1", "Button2")]
    + [(name, (0, 0, 0), (3, 3, 19, 3)) for name in ("ComboBox1", "ComboBox2", "ComboBox3")]
    + [("RadioGroup1", (255, 0, 0), (0, 0, 0, 0)), ("CheckBox1", (255, 0, 0), (0, 0, 0, 0))],
    "preview": [("Button1", (0, 0, 0), (4, 4, 4, 4))],
}


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def build_of(path):
    d = os.path.dirname(os.path.abspath(path))
    while d != "/" and not os.path.exists(os.path.join(d, "CMakeCache.txt")):
        d = os.path.dirname(d)
    return d if d != "/" else None


def layout_labels(source):
    """The labels of a layout table: name -> (x, y, width, text, bold, colour, right-aligned,
    visible, transparent), and the form's colour."""
    with open(source, encoding="utf-8") as f:
        text = f.read()
    form_colour = re.search(r"\.color = (\w+),\s*\.font", text)
    labels = {}
    for m in re.finditer(r"\{control<&T::(Label\d+)>,\s*\{(.*?)\}\},", text, re.S):
        name, body = m.group(1), m.group(2)
        box = re.search(r"\.box = \{(-?\d+), (-?\d+), (\d+), (\d+)\}", body)
        caption = re.search(r'\.text = "((?:[^"\\]|\\.)*)"', body)
        colour = re.search(r"\.color = (\w+)", body)
        if not box or not caption:
            raise RuntimeError("%s: %s's entry is not in the shape this test reads" % (source, name))
        labels[name] = dict(x=int(box.group(1)), y=int(box.group(2)), width=int(box.group(3)),
                            text=unquote(caption.group(1)),
                            bold="kBold" in body, colour=COLOURS[colour.group(1) if colour else "clWindowText"],
                            right="Align::Right" in body, visible=".visible = false" not in body,
                            transparent=".transparent = true" in body)
    if not labels:
        raise RuntimeError("%s: no labels found in its layout table" % source)
    # The windowed controls, which lie over any label they overlap (a label is painted by its form).
    covers, controls = [], {}
    for m in re.finditer(r"\{control<&T::(\w+)>,\s*\{\.box = \{(-?\d+), (-?\d+), (\d+), (\d+)\}(.*?)\}(?:,\s*&T::\w+)?\},",
                         text, re.S):
        box = tuple(int(v) for v in m.group(2, 3, 4, 5))
        if not m.group(1).startswith(("Label", "Image")) and ".visible = false" not in m.group(6):
            covers.append(box)
        # A control's texts: its own, then its items.
        texts = [unquote(t) for t in re.findall(r'\.text = "((?:[^"\\]|\\.)*)"', m.group(6))]
        items = re.search(r"\.items = \{(.*?)\}", m.group(6), re.S)
        if items:
            texts += [unquote(t) for t in re.findall(r'"((?:[^"\\]|\\.)*)"', items.group(1))]
        controls[m.group(1)] = (box, texts)
    return labels, COLOURS.get(form_colour.group(1)) if form_colour else None, covers, controls


def unquote(literal):
    """A C++ string literal's text."""
    return literal.encode().decode("unicode_escape").encode("latin-1").decode()


def write_photo(path, w, h, colour):
    """A 24-bit BMP of one colour."""
    row = bytes((colour[2], colour[1], colour[0])) * w + b"\0" * ((4 - (w * 3) % 4) % 4)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(row) * h, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(row) * h, 3780, 3780, 0, 0))
        f.write(row * h)


class Session(XWindows):
    def __init__(self, artifacts):
        self.artifacts, self.procs, self.env, self.logs = artifacts, [], None, []

    def run(self, *command, timeout=20):
        return subprocess.run(list(command), env=self.env, capture_output=True, text=True, timeout=timeout)

    def start(self, command, name, env=None, pass_fds=()):
        log = open(os.path.join(self.artifacts, name + ".log"), "wb")
        self.logs.append(log)
        # Output to a file: a pipe would stay open in the Wine processes it starts.
        p = subprocess.Popen(command, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                             start_new_session=True, pass_fds=pass_fds)
        self.procs.append(p)
        return p

    def shot(self, name):
        from PIL import Image
        path = os.path.join(self.artifacts, name + ".png")
        self.run("import", "-display", self.env["DISPLAY"], "-window", "root", path)
        return Image.open(path).convert("RGB")

    def key(self, *keys):
        for k in keys:
            self.run("xdotool", "key", k)
            time.sleep(0.2)

    def click(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")
        time.sleep(0.3)

    def type_into(self, x, y, text):
        """Into the field at x, y, in place of what it holds."""
        self.click(x, y)
        self.key("End", "shift+Home")
        self.run("xdotool", "type", "--delay", "10", text)
        time.sleep(0.2)


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    render_label, wine_run, ui_sources, template_path, artifacts = sys.argv[1:6]
    program = os.environ.get("KOVO_WINDOWS_PROGRAM", "")
    if not program:
        skip("KOVO_WINDOWS_PROGRAM is not set (scripts/test-windows.sh sets it to the Windows build's program)")
    if not os.path.isfile(program):
        skip("no program at %s (scripts/build-windows.sh builds it)" % program)
    under_wine = program.endswith(".exe")
    for tool in ["Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import"] + (["wine", "wineserver"] if under_wine else []):
        if not shutil.which(tool):
            skip("%s is not installed" % tool)
    try:
        from PIL import Image
    except ImportError:
        skip("python3-pil is not installed")
    began = time.monotonic()
    os.makedirs(artifacts, exist_ok=True)
    for old in os.listdir(artifacts):
        if old.endswith((".png", ".bmp")):
            os.remove(os.path.join(artifacts, old))
    template = Image.open(template_path).convert("RGB")
    forms = {name: layout_labels(os.path.join(ui_sources, source)) for name, (_, source, _, _) in WINDOWS.items()}
    photo = os.path.join(artifacts, "photo.bmp")
    write_photo(photo, 20, 30, PHOTO_COLOUR)

    s = Session(artifacts)
    problems = []
    rendered = {}

    def expected_label(text, bold, colour, back):
        key = (text, bold, colour, back)
        if key not in rendered:
            out = os.path.join(artifacts, "label-%d.bmp" % len(rendered))
            r = subprocess.run([render_label, out, "bold" if bold else "regular", "%02x%02x%02x" % colour,
                                "%02x%02x%02x" % back, text], capture_output=True, text=True)
            if r.returncode != 0:
                raise RuntimeError("render_label %r: %s" % (text, r.stderr.strip()))
            rendered[key] = Image.open(out).convert("RGB")
        return rendered[key]

    def client_origin(name, win):
        """Where the client area lies on the screen. The X window holds the client area, the
        menu bar above it, and the Windows frame around them where Wine draws that frame itself
        (where the window manager frames the window, the X window has none): a border as wide
        on every side, the caption and the menu bar above."""
        x, y, w, h = s.geometry(win)
        _, _, cw, ch = WINDOWS[name]
        border = (w - cw) // 2
        top = h - ch - border
        if w - cw != 2 * border or not 0 <= border <= 8 or not 0 <= top <= 80:
            raise RuntimeError("%s: its window is %dx%d, which holds no %dx%d client area" % (name, w, h, cw, ch))
        return x + border, y + top

    def settled(name, win):
        """A screenshot once the window manager has framed and placed the window and it has
        painted: two in a row alike in its client area."""
        def framed():
            if "=" not in s.run("xprop", "-id", win, "_NET_FRAME_EXTENTS").stdout:
                return None
            first = s.geometry(win)
            time.sleep(0.2)
            return first == s.geometry(win)
        wait_for(framed, 10, "the window manager to frame the %s window" % name)
        last = None
        end = time.monotonic() + 10
        while True:
            origin = client_origin(name, win)
            img = s.shot(name)
            box = (origin[0], origin[1], origin[0] + WINDOWS[name][2], origin[1] + WINDOWS[name][3])
            now = img.crop(box).tobytes()
            if now == last or time.monotonic() > end:
                return img, origin
            last = now
            time.sleep(0.3)

    def check_labels(name, img, origin, texts=None, background=None):
        labels, form_colour, covers, _ = forms[name]
        checked = covered = 0
        for label, d in sorted(labels.items(), key=lambda kv: int(kv[0][5:])):
            text = (texts or {}).get(label, d["text"])
            if not d["visible"]:
                # Nothing of it shows: its box is the window's colour.
                box = (origin[0] + d["x"], origin[1] + d["y"], origin[0] + d["x"] + d["width"], origin[1] + d["y"] + 13)
                seen = set(img.crop(box).getdata())
                if seen != {form_colour}:
                    problems.append("%s: the hidden %s (%r) shows colours %s" % (name, label, text, sorted(seen)[:4]))
                continue
            ink = expected_label(text, d["bold"], d["colour"], (255, 255, 254) if d["transparent"] else form_colour)
            w = ink.width
            x = d["x"] + d["width"] - w if d["right"] else d["x"]
            want = ink.copy()
            if d["transparent"]:  # the text over what lies beneath it
                for yy in range(13):
                    for xx in range(w):
                        if want.getpixel((xx, yy)) != d["colour"]:
                            want.putpixel((xx, yy), background(x + xx, d["y"] + yy))
            seen = img.crop((origin[0] + x, origin[1] + d["y"], origin[0] + x + w, origin[1] + d["y"] + 13))
            off = 0
            for yy in range(13):
                for xx in range(w):
                    cx, cy = x + xx, d["y"] + yy
                    if any(bx <= cx < bx + bw and by <= cy < by + bh for bx, by, bw, bh in covers):
                        covered += 1
                    elif seen.getpixel((xx, yy)) != want.getpixel((xx, yy)):
                        off += 1
            checked += 1
            if off:
                problems.append("%s: %s %r at %d,%d: %d of %d pixels differ from the bundled face's"
                                % (name, label, text, x, d["y"], off, w * 13))
                seen.save(os.path.join(artifacts, "%s-%s-seen.png" % (name, label)))
                want.save(os.path.join(artifacts, "%s-%s-expected.png" % (name, label)))
        print("%s: %d labels compared pixel for pixel (%d pixels under other controls left out), client area at %d,%d"
              % (name, checked, covered, origin[0], origin[1]))

    def ink_of(image, colour):
        return {(x, y) for y in range(image.height) for x in range(image.width) if image.getpixel((x, y)) == colour}

    def bands(points):
        """The points in bands of rows, split at every empty row, each moved to 0, 0."""
        out, current, last = [], set(), None
        for y in sorted({p[1] for p in points}):
            if last is not None and y > last + 1:
                out.append(current)
                current = set()
            current |= {p for p in points if p[1] == y}
            last = y
        if current:
            out.append(current)
        return [normalised(b) for b in out]

    def check_control_texts(name, img, origin):
        _, _, _, controls = forms[name]
        checked = []
        for control, colour, (il, it, ir, ib) in CONTROL_TEXTS[name]:
            (x, y, w, h), texts = controls[control]
            if control.startswith("ComboBox"):
                texts = texts[:1]  # the prompt; the items are in the list, which is closed
            crop = img.crop((origin[0] + x + il, origin[1] + y + it, origin[0] + x + w - ir, origin[1] + y + h - ib))
            seen = bands(ink_of(crop, colour))
            want = [normalised(ink_of(expected_label(t, False, colour, (255, 255, 254)), colour)) for t in texts]
            off = [len(a ^ b) for a, b in zip(seen, want)]
            if len(seen) != len(want):
                problems.append("%s: %s shows %d texts in its colour where it has %d (%s)"
                                % (name, control, len(seen), len(want), ", ".join(map(repr, texts))))
            elif any(off):
                problems.append("%s: %s: pixels off the bundled face's: %s"
                                % (name, control, ", ".join("%r %d" % (t, n) for t, n in zip(texts, off) if n)))
            if len(seen) != len(want) or any(off):
                crop.save(os.path.join(artifacts, "%s-%s-seen.png" % (name, control)))
            checked += texts
        print("%s: %d texts of controls compared with the bundled face's pixels" % (name, len(checked)))

    try:
        xvfb_read, xvfb_write = os.pipe()
        xvfb = s.start(["Xvfb", "-displayfd", str(xvfb_write), "-screen", "0", "%dx%dx24" % SCREEN, "-dpi", "96",
                        "-nolisten", "tcp"], "xvfb", env=os.environ, pass_fds=(xvfb_write,))
        os.close(xvfb_write)
        with os.fdopen(xvfb_read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS")}
        env["DISPLAY"] = ":" + number
        if under_wine:
            build = build_of(program)
            if not build:
                raise RuntimeError("%s is in no build folder" % program)
            env.update(KOVO_WINEPREFIX=os.path.join(build, "wine-prefix-e2e"),
                       KOVO_WINE_FONTCONFIG=os.path.join(build, "tests", "fonts", "fonts.conf"),
                       WINEPREFIX=os.path.join(build, "wine-prefix-e2e"), LC_ALL="C.UTF-8")
            env.pop("LANG", None)
        s.env = env
        s.start(["openbox"], "openbox")
        wait_for(lambda: "window id" in s.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout, 10,
                 "the window manager")
        if under_wine:
            # The prefix (made at the first run, ~15 s), its desktop at 96 dpi.
            r = s.run(wine_run, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                      "/d", "96", "/f", timeout=120)
            if r.returncode != 0:
                raise RuntimeError("could not set the prefix's dpi: %s" % (r.stdout + r.stderr).strip())
            app = s.start([wine_run, program], "program")
        else:
            app = s.start([program], "program")
        started = time.monotonic()

        def main_window():
            if app.poll() is not None:
                with open(os.path.join(artifacts, "program.log"), errors="replace") as f:
                    raise RuntimeError("the program ended (exit %d) before its main window showed: %s"
                                       % (app.returncode, f.read()[-2000:]))
            return s.find(WINDOWS["main"][0])

        win = wait_for(main_window, 60, "the main window")
        print("main window up %.1f s after the start" % (time.monotonic() - started))
        img, origin = settled("main", win)
        check_labels("main", img, origin)
        check_control_texts("main", img, origin)

        # The entries, the photo, then the generate button.
        s.type_into(origin[0] + 60, origin[1] + 34, FIRST)
        s.type_into(origin[0] + 220, origin[1] + 34, SURNAME)
        s.type_into(origin[0] + 60, origin[1] + 90, NICK)
        s.type_into(origin[0] + 140, origin[1] + 298, ("Z:" + photo.replace("/", "\\")) if under_wine else photo)
        s.click(origin[0] + 176, origin[1] + 321)
        pwin = wait_for(lambda: s.find(WINDOWS["preview"][0]), 10, "the preview (the generate button)")
        pimg, porigin = settled("preview", pwin)
        photo_box = None
        m = re.search(r"control<&T::Image2>,\s*\{\.box = \{(\d+), (\d+), (\d+), (\d+)\}",
                      open(os.path.join(ui_sources, "Unit2.cpp"), encoding="utf-8").read())
        if m:
            photo_box = tuple(int(v) for v in m.groups())

        def card_beneath(cx, cy):  # the template at -8, 0 and the stretched photo over it
            if photo_box and photo_box[0] <= cx < photo_box[0] + photo_box[2] and photo_box[1] <= cy < photo_box[1] + photo_box[3]:
                return PHOTO_COLOUR
            return template.getpixel((cx + 8, cy))

        check_labels("preview", pimg, porigin, PREVIEW_TEXTS, card_beneath)
        check_control_texts("preview", pimg, porigin)

        # About, from the keyboard, the main window in front (clicked clear of the preview).
        s.click(origin[0] + 340, origin[1] + 5)
        s.key("F10", "Right", "Down", "Return")
        awin = wait_for(lambda: s.find(WINDOWS["about"][0]), 10, "the About window (F10, Right, Down, Enter)")
        aimg, aorigin = settled("about", awin)
        check_labels("about", aimg, aorigin)

        if app.poll() is not None:
            problems.append("the program ended early (exit %s); see %s" % (app.returncode, os.path.join(artifacts, "program.log")))
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        problems.append(str(e))
        if s.env:
            try:
                s.shot("at-failure")
                problems.append("the screen then: %s" % os.path.join(artifacts, "at-failure.png"))
            except Exception:  # the display may be what failed
                pass
    finally:
        for p in reversed(s.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                    p.wait(5)
                except (subprocess.TimeoutExpired, ProcessLookupError):
                    p.kill()
                    p.wait()
        if under_wine and s.env:
            # The prefix's own server and whatever it still runs; no other prefix's.
            subprocess.run(["wineserver", "-k"], env=s.env, capture_output=True, timeout=30)
        for log in s.logs:
            log.close()
    print("%.1f s in all; screenshots in %s" % (time.monotonic() - began, artifacts))
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
