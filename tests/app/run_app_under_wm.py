"""Starts the real vx6207-app --simulate under Xvfb with a window manager (openbox: title bars and
borders, as on a desktop) on the screens operators use, and checks that every window's frame lies
inside the screen and shows painted on it: the main window while it measures and the measurement
settings on both pages. With --shots FOLDER a PNG of the screen is written at each step.

Run by CTest as: run_app_under_wm.py APP WIDTHxHEIGHT[@SCALE]. Exit 77 (skipped) when xvfb-run,
openbox or the X test extension library is missing."""
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_app_under_xvfb import SKIP, DEADLINE_S, X, rows_in, wait_for, write_capture_settings  # noqa: E402

MAIN_TITLE = "VX6207App"
SETTINGS_TITLE = "Measurement Settings"
# The menu bar's entries before "Measurement Set.".
MEASUREMENT_SET_INDEX = 3
XK = {"Escape": 0xFF1B, "F10": 0xFFC7, "Right": 0xFF53, "Return": 0xFF0D, "space": 0x20}


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, as far as the masks."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class WindowManagerX(X):
    """What the frame checks add: the window manager's client list, a client's frame, keys and the
    screen's pixels."""

    def __init__(self, display_name):
        super().__init__(display_name)
        self.x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                                ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                                ctypes.POINTER(ctypes.c_void_p)]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]

    def _d(self):
        return ctypes.c_void_p(self.display)

    def cardinals(self, window, name):
        """A 32-bit property as a list of numbers (empty when the window has none)."""
        actual, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        atom = self.x11.XInternAtom(self._d(), name.encode(), 0)
        if self.x11.XGetWindowProperty(self._d(), window, atom, 0, 1024, 0, 0, ctypes.byref(actual),
                                       ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                       ctypes.byref(data)) != 0 or not data.value:
            return []
        values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
        result = [values[i] for i in range(count.value)]
        self.x11.XFree(data)
        return result

    def manager_running(self):
        return bool(self.cardinals(self.root, "_NET_SUPPORTING_WM_CHECK"))

    def find_window(self, title):
        for window in self.cardinals(self.root, "_NET_CLIENT_LIST"):
            name = ctypes.c_char_p()
            if self.x11.XFetchName(self._d(), ctypes.c_ulong(window), ctypes.byref(name)) and name.value == title.encode():
                return window
        return 0

    def client_rect(self, window):
        """The client area in root coordinates: x, y, width, height."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        self.x11.XGetGeometry(self._d(), ctypes.c_ulong(window), ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                              ctypes.byref(width), ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth))
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x11.XTranslateCoordinates(self._d(), ctypes.c_ulong(window), ctypes.c_ulong(self.root), 0, 0,
                                       ctypes.byref(rx), ctypes.byref(ry), ctypes.byref(child))
        return rx.value, ry.value, width.value, height.value

    def frame_rect(self, window):
        """The frame around the client, title bar included; None until the manager has framed it."""
        extents = self.cardinals(window, "_NET_FRAME_EXTENTS")
        if len(extents) != 4:
            return None
        left, right, top, bottom = extents
        x, y, width, height = self.client_rect(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def key(self, window, name):
        self.press(window, XK[name])

    def screen_shot(self):
        """What the screen shows, read from the root window in one request. Never window by window
        (as xwd does once windows carry colormaps of their own, as Qt's do): the server blacks out
        the parts of a window that another top-level window covers, and a dialog lying wholly over
        its main window is read through the main window, so it comes out black though it is on the
        screen."""
        d = self._d()
        number = self.x11.XDefaultScreen(d)
        width, height = self.x11.XDisplayWidth(d, number), self.x11.XDisplayHeight(d, number)
        found = self.x11.XGetImage(d, ctypes.c_ulong(self.root), 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not found:
            raise SystemExit("the screen could not be read")
        image = found.contents
        try:
            masks = (image.red_mask, image.green_mask, image.blue_mask)
            if image.bits_per_pixel != 32 or masks != (0xFF0000, 0xFF00, 0xFF):
                raise SystemExit("a screen of %d bits a pixel, masks %s, is not read here"
                                 % (image.bits_per_pixel, masks))
            raw = ctypes.string_at(image.data, image.bytes_per_line * height)
            # Little-endian pixels are blue, green, red, pad in memory; big-endian the other way round.
            red, green, blue = (2, 1, 0) if image.byte_order == 0 else (1, 2, 3)
            rgb = bytearray(3 * width * height)
            for row in range(height):
                line = raw[row * image.bytes_per_line:row * image.bytes_per_line + 4 * width]
                out = 3 * width * row
                rgb[out:out + 3 * width:3] = line[red::4]
                rgb[out + 1:out + 3 * width:3] = line[green::4]
                rgb[out + 2:out + 3 * width:3] = line[blue::4]
            return Shot(width, height, bytes(rgb))
        finally:
            self.x11.XDestroyImage(found)


def inside(frame, screen):
    x, y, width, height = frame
    return x >= 0 and y >= 0 and x + width <= screen[0] and y + height <= screen[1]


def framed_inside(x, window, screen, what):
    """Waits until the manager has framed the window and the frame lies inside the screen."""
    last = []

    def placed():
        frame = x.frame_rect(window)
        last[:] = [frame]
        return frame is not None and inside(frame, screen)

    try:
        wait_for(placed, what, timeout=DEADLINE_S / 4)
    except SystemExit:
        raise SystemExit("%s: frame %s lies outside the %dx%d screen" % (what, last[0], screen[0], screen[1]))


class Shot:
    """The screen as rows of red, green and blue bytes."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, col, row):
        at = 3 * (row * self.width + col)
        return tuple(self.rgb[at:at + 3])

    def points(self, rect):
        """The pixels of a 16 x 16 grid of points over a rectangle, those on the screen."""
        x, y, width, height = rect
        grid = [(x + width * i // 17, y + height * j // 17) for i in range(1, 17) for j in range(1, 17)]
        return [self.pixel(c, r) for c, r in grid if 0 <= c < self.width and 0 <= r < self.height]

    def painted(self, rect, before):
        """Whether a window's client area shows the window painted: at most a third of its points
        black (text and lines are; a window that reads black is all black), and at least a quarter
        unlike the screen before the window opened or changed. A window not yet painted shows what
        was beneath it (its background is left to the application), which passes for painted by
        colour alone. A painted settings page differs in half to three quarters of the points, the
        main window's own updates beneath it in a few."""
        if rect[2] <= 0 or rect[3] <= 0:
            return False  # the window has gone
        now, then = self.points(rect), before.points(rect)
        black = sum(1 for pixel in now if pixel == (0, 0, 0))
        changed = sum(1 for pixel, earlier in zip(now, then) if pixel != earlier)
        return bool(now) and 3 * black <= len(now) and 4 * changed >= len(now)

    def png(self):
        rows = b"".join(b"\0" + self.rgb[3 * self.width * r:3 * self.width * (r + 1)] for r in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        body = chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b"")
        return b"\x89PNG\r\n\x1a\n" + body


def shoot(folder, name, x, window, before):
    """Waits until the window shows painted on the screen, against a shot from before it opened
    or changed; with a folder, a PNG of the screen then. The shot."""
    shot = wait_for(lambda: (lambda s: s if s.painted(x.client_rect(window), before) else None)(x.screen_shot()),
                    "%s painted on the screen" % name)
    if folder:
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(shot.png())
    return shot


def under_display(app, screen_name, shots):
    size, _, scale = screen_name.partition("@")
    screen = tuple(int(v) for v in size.split("x"))
    name = screen_name.replace("@", "_at_")
    folder = tempfile.mkdtemp(prefix="vx-wm-")
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first = None
    try:
        x = WindowManagerX(os.environ["DISPLAY"])
        wait_for(x.manager_running, "the window manager")
        local_app = os.path.join(folder, "vx6207-app")
        shutil.copy(app, local_app)
        write_capture_settings(folder)
        env = dict(os.environ, TMPDIR=folder, XDG_RUNTIME_DIR=folder, QT_QPA_PLATFORM="xcb")
        if scale:
            env["QT_SCALE_FACTOR"] = scale
        empty = x.screen_shot()
        first = subprocess.Popen([local_app, "--simulate=VX6207-02"], env=env)
        window = wait_for(lambda: x.find_window(MAIN_TITLE), "the main window")
        framed_inside(x, window, screen, "the main window")
        x.key(window, "space")  # Start has the focus
        wait_for(lambda: rows_in(folder) >= 2, "rows in the result file")
        shoot(shots, "main_measuring_" + name, x, window, empty)
        framed_inside(x, window, screen, "the main window measuring")
        wait_for(lambda: rows_in(folder) >= 5, "the run's five rows")
        # Once the run has ended and the menu is usable again, the menu bar by keyboard opens the
        # measurement settings; a walk made while the entries were still disabled is given up.
        def open_settings():
            x.key(window, "F10")
            for _ in range(MEASUREMENT_SET_INDEX):
                x.key(window, "Right")
            x.key(window, "Return")
            try:
                return wait_for(lambda: x.find_window(SETTINGS_TITLE), "the measurement settings", timeout=5)
            except SystemExit:
                x.key(window, "Escape")
                return 0

        beneath = x.screen_shot()
        settings = wait_for(open_settings, "the measurement settings")
        framed_inside(x, settings, screen, "the measurement settings")
        front = shoot(shots, "settings_front_" + name, x, settings, beneath)
        x.key(settings, "Right")  # from FRONT to MUX, as the arrow keys move between the radio buttons
        shoot(shots, "settings_mux_" + name, x, settings, front)  # the MUX page shown
        framed_inside(x, settings, screen, "the measurement settings on the MUX page")
        x.close(settings)
        wait_for(lambda: not x.find_window(SETTINGS_TITLE), "the measurement settings to close")
        x.close(window)
        status = first.wait(timeout=DEADLINE_S)
        if status != 0:
            raise SystemExit("vx6207-app ended with status %d" % status)
        print("every window inside the %s screen" % screen_name)
        return 0
    finally:
        if first is not None and first.poll() is None:
            first.kill()
            first.wait()
        manager.terminate()
        manager.wait()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    app = os.path.abspath(sys.argv[1])
    screen_name = sys.argv[2]
    shots = os.path.abspath(sys.argv[4]) if sys.argv[3:4] == ["--shots"] else ""
    if "--under-display" in sys.argv:
        return under_display(app, screen_name, os.environ.get("VX_SHOTS", ""))
    for tool in ("xvfb-run", "openbox"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (scripts/bootstrap installs it)" % tool)
            return SKIP
    size = screen_name.partition("@")[0]
    env = dict(os.environ, VX_SHOTS=shots)
    return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 %sx24" % size, sys.executable,
                            os.path.abspath(__file__), app, screen_name, "--under-display"], env=env)


if __name__ == "__main__":
    sys.exit(main())
