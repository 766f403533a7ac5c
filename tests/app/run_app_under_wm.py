"""Starts the real vx6207-app --simulate under Xvfb with a window manager (openbox: title bars and
borders, as on a desktop) on the screens operators use, and checks that every window's frame lies
inside the screen: the main window while it measures and the measurement settings on the MUX page.
With --shots FOLDER a PNG of the screen is written at each step.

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


class WindowManagerX(X):
    """What the frame checks add: the window manager's client list, a client's frame and keys."""

    def __init__(self, display_name):
        super().__init__(display_name)
        self.x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                                ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                                ctypes.POINTER(ctypes.c_void_p)]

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


def grab():
    """The screen from xwd's dump (TrueColor, 24 or 32 bits a pixel): width, height and a pixel
    reader giving (red, green, blue)."""
    dump = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    fields = struct.unpack(">25I", dump[:100])
    header_size, width, height, byte_order = fields[0], fields[4], fields[5], fields[7]
    step, line, ncolors = fields[11] // 8, fields[12], fields[19]
    pixels = dump[header_size + ncolors * 12:]

    def pixel(col, row):
        at = row * line + col * step
        value = int.from_bytes(pixels[at:at + step], "little" if byte_order == 0 else "big")
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF

    return width, height, pixel


def shoot(folder, name, x, window):
    """A PNG of the screen once the window has painted its client area (no longer black)."""
    if not folder:
        return
    cx, cy, cw, ch = x.client_rect(window)
    shot = wait_for(lambda: (lambda g: g if g[2](cx + cw // 2, cy + ch // 2) != (0, 0, 0) else None)(grab()),
                    "the window painted")
    width, height, pixel = shot
    rows = bytearray()
    for row in range(height):
        rows.append(0)
        for col in range(width):
            rows += bytes(pixel(col, row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".png"), "wb") as out:
        out.write(png)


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
        first = subprocess.Popen([local_app, "--simulate=VX6207-02"], env=env)
        window = wait_for(lambda: x.find_window(MAIN_TITLE), "the main window")
        framed_inside(x, window, screen, "the main window")
        x.key(window, "space")  # Start has the focus
        wait_for(lambda: rows_in(folder) >= 2, "rows in the result file")
        shoot(shots, "main_measuring_" + name, x, window)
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

        settings = wait_for(open_settings, "the measurement settings")
        framed_inside(x, settings, screen, "the measurement settings")
        shoot(shots, "settings_front_" + name, x, settings)
        x.key(settings, "Right")  # from FRONT to MUX, as the arrow keys move between the radio buttons
        framed_inside(x, settings, screen, "the measurement settings on the MUX page")
        shoot(shots, "settings_mux_" + name, x, settings)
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
    for tool in ("xvfb-run", "openbox", "xwd" if shots else "xvfb-run"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (scripts/bootstrap installs it)" % tool)
            return SKIP
    size = screen_name.partition("@")[0]
    env = dict(os.environ, VX_SHOTS=shots)
    return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 %sx24" % size, sys.executable,
                            os.path.abspath(__file__), app, screen_name, "--under-display"], env=env)


if __name__ == "__main__":
    sys.exit(main())
