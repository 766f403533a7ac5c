#!/usr/bin/env python3
"""What is shipped for Windows runs on a stock Windows: every DLL that an .exe or .dll of the
package imports is either in the package or one of Windows' own. Wine brings DLLs of its own
(zlib1.dll among them), so a run under Wine cannot show a missing one; the import tables can.
The libraries that are linked in (SQLite, libxlsxwriter, libzip, expat, zlib, libpq) are neither
imported nor shipped as DLLs: one would mean a build found a DLL's import library instead of
the static archive.

Usage: check_imports.py OBJDUMP FOLDER [--standalone NAME...]
FOLDER is an install tree, an unpacked ZIP or an installed copy. Each NAME given after
--standalone must import Windows' DLLs only (a single executable that runs from any folder).
"""
import os
import re
import subprocess
import sys

# Windows' own DLLs, present on every supported Windows. Beyond the everyday ones: the DirectWrite
# and Direct2D font rendering of Qt's windows plugin (d2d1, d3d11, dxgi, dwrite), Direct3D 9, by
# which that plugin tells the graphics card when it chooses its renderer (d3d9), the printer
# spooler of Qt PrintSupport (winspool.drv), what Qt Core uses for file ownership, network
# drives and the shell's folders (authz, mpr, shcore), and the SSPI logon of PostgreSQL's client
# library (secur32).
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comdlg32.dll", "comctl32.dll", "ws2_32.dll", "setupapi.dll", "winmm.dll",
    "imm32.dll", "version.dll", "uxtheme.dll", "dwmapi.dll", "shlwapi.dll", "userenv.dll",
    "netapi32.dll", "wtsapi32.dll", "msvcrt.dll", "ucrtbase.dll",
    "d2d1.dll", "d3d9.dll", "d3d11.dll", "dxgi.dll", "dwrite.dll", "winspool.drv", "authz.dll", "mpr.dll",
    "shcore.dll", "secur32.dll",
}


# The libraries linked into the programs, by the names their DLL builds have (MinGW's
# libsqlite3-0.dll, the upstream sqlite3.dll, zlib1.dll, libexpat-1.dll, PostgreSQL's libpq.dll,
# libpq-5.dll...).
LINKED_IN = [
    ("SQLite", re.compile(r"^(lib)?sqlite3?([-_.]?\d+)*\.dll$")),
    ("libxlsxwriter", re.compile(r"^(lib)?xlsxwriter([-_.]?\d+)*\.dll$")),
    ("libzip", re.compile(r"^libzip([-_.]?\d+)*\.dll$")),
    ("expat", re.compile(r"^(lib)?expatw?([-_.]?\d+)*\.dll$")),
    ("zlib", re.compile(r"^(zlib|libz)([-_.]?\d+)*\.dll$")),
    ("libpq", re.compile(r"^(lib)?pq([-_.]?\d+)*\.dll$")),
]


def linked_in(dll):
    """The name of the linked-in library that this DLL is a build of, or None."""
    for library, pattern in LINKED_IN:
        if pattern.match(dll.lower()):
            return library
    return None


def is_system(dll):
    name = dll.lower()
    return name in SYSTEM_DLLS or name.startswith("api-ms-win-")


def imports_of(objdump, path):
    result = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{objdump} -p {path}: {result.stderr.strip()}")
    return [line.split(":", 1)[1].strip() for line in result.stdout.splitlines()
            if line.strip().startswith("DLL Name:")]


def binaries(folder):
    for where, _, names in os.walk(folder):
        for name in names:
            if name.lower().endswith((".exe", ".dll")):
                yield os.path.join(where, name)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    objdump, folder = argv[1], argv[2]
    standalone = {name.lower() for name in argv[4:]} if argv[3:4] == ["--standalone"] else set()
    found = sorted(binaries(folder))
    shipped = {os.path.basename(path).lower() for path in found}
    problems = []
    for path in found:
        name = os.path.relpath(path, folder)
        imported = imports_of(objdump, path)
        library = linked_in(os.path.basename(path))
        if library:
            problems.append(f"{name} is shipped, but {library} is to be linked in, not a DLL")
        for dll in imported:
            library = linked_in(dll)
            if library:
                problems.append(f"{name} imports {dll}, but {library} is to be linked in, not a DLL")
            elif os.path.basename(path).lower() in standalone and not is_system(dll):
                problems.append(f"{name} is to stand alone but imports {dll}")
            elif not is_system(dll) and dll.lower() not in shipped:
                problems.append(f"{name} imports {dll}, which is neither shipped nor part of Windows")
        print(f"{name}: {', '.join(imported)}")
    missing = standalone - shipped
    problems += [f"{name} is not in the package" for name in sorted(missing)]
    if not found:
        problems.append(f"no .exe or .dll under {folder}")
    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    print(f"{len(found)} binaries, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
