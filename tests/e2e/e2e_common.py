"""What the end-to-end scripts of this folder share: waiting for a step, the windows of an X
display found by caption and measured (xdotool, xwininfo), and a set of pixels moved to its
corner. Imported by the scripts beside it (a script run by its path has its folder on sys.path)."""
import time


def wait_for(predicate, timeout, what):
    """The first true value of `predicate`, tried every tenth of a second for `timeout` seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise RuntimeError("timed out after %d s waiting for %s" % (timeout, what))


def normalised(points):
    """The points moved so that their smallest x and y are 0."""
    if not points:
        return set()
    x0, y0 = min(p[0] for p in points), min(p[1] for p in points)
    return {(x - x0, y - y0) for x, y in points}


class XWindows:
    """The windows of a display, for a class whose run(*command) runs a tool on that display and
    returns its completed process."""

    def find(self, caption):
        """The last visible window whose name matches `caption` (a regular expression), or None."""
        ids = self.run("xdotool", "search", "--onlyvisible", "--name", caption).stdout.split()
        return ids[-1] if ids else None

    def geometry(self, win):
        """x, y, width, height of the window inside its frame."""
        fields = {}
        for line in self.run("xwininfo", "-id", win).stdout.splitlines():
            if ":" in line:
                k, v = line.split(":", 1)
                fields[k.strip()] = v.strip()
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
