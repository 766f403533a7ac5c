#!/usr/bin/env python3
"""The import-table check against made-up packages: each case lays out a folder of binaries with
the DLLs they import and says whether the check passes and which problems it names. A stand-in
for objdump prints each fake binary's imports (the binary's text, a DLL a line).

Usage: test_check_imports.py CHECK_IMPORTS_PY
"""
import os
import subprocess
import sys
import tempfile

FAKE_OBJDUMP = """#!/bin/sh
# objdump -p FILE: the import table's DLL names only.
sed 's/^/\\tDLL Name: /' "$2"
"""

APP = {"Qt6Core.dll": ["kernel32.dll"], "vx6207-app.exe": ["Qt6Core.dll", "kernel32.dll", "msvcrt.dll"]}
STANDALONE = ["--standalone", "vx6207-cli.exe"]

# name, binaries {file: imports}, extra arguments, passes, texts the problems name
CASES = [
    ("the app with its Qt DLL and a standalone CLI pass",
     {**APP, "vx6207-cli.exe": ["kernel32.dll", "ws2_32.dll", "msvcrt.dll"]}, STANDALONE, True, []),
    ("a CLI that imports the SQLite DLL does not stand alone",
     {"vx6207-cli.exe": ["kernel32.dll", "libsqlite3-0.dll"]}, STANDALONE, False,
     ["vx6207-cli.exe imports libsqlite3-0.dll, but SQLite is to be linked in"]),
    ("the app importing a shipped SQLite DLL fails though the DLL is there",
     {**APP, "libsqlite3-0.dll": ["kernel32.dll"],
      "vx6207-app.exe": ["Qt6Core.dll", "libsqlite3-0.dll"]}, [], False,
     ["vx6207-app.exe imports libsqlite3-0.dll, but SQLite is to be linked in",
      "libsqlite3-0.dll is shipped, but SQLite is to be linked in"]),
    ("upstream's sqlite3.dll, shipped unused, fails",
     {**APP, "sqlite3.dll": ["kernel32.dll"]}, [], False,
     ["sqlite3.dll is shipped, but SQLite is to be linked in"]),
    ("the other linked-in libraries are named too",
     {"vx6207-app.exe": ["zlib1.dll", "libexpat-1.dll", "libzip.dll", "libxlsxwriter.dll"]}, [], False,
     ["but zlib is", "but expat is", "but libzip is", "but libxlsxwriter is"]),
    ("a CLI linking PostgreSQL's client library in stands alone with the system DLLs it calls",
     {"vx6207-cli.exe": ["kernel32.dll", "secur32.dll", "ws2_32.dll", "shell32.dll", "advapi32.dll"]},
     STANDALONE, True, []),
    ("libpq as a DLL fails under each of its names, shipped or not",
     {**APP, "libpq.dll": ["kernel32.dll"], "vx6207-app.exe": ["Qt6Core.dll", "libpq.dll"],
      "vx6207-cli.exe": ["kernel32.dll", "LIBPQ-5.DLL"]}, STANDALONE, False,
     ["vx6207-app.exe imports libpq.dll, but libpq is to be linked in",
      "libpq.dll is shipped, but libpq is to be linked in",
      "vx6207-cli.exe imports LIBPQ-5.DLL, but libpq is to be linked in"]),
    ("a DLL that is neither shipped nor Windows' own fails",
     {"vx6207-app.exe": ["kernel32.dll", "libgcc_s_seh-1.dll"]}, [], False,
     ["libgcc_s_seh-1.dll, which is neither shipped nor part of Windows"]),
    ("a standalone program missing from the package fails",
     APP, STANDALONE, False, ["vx6207-cli.exe is not in the package"]),
]


def run_case(check, objdump, binaries, extra):
    with tempfile.TemporaryDirectory() as folder:
        for name, imports in binaries.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as binary:
                binary.write("".join(f"{dll}\n" for dll in imports))
        result = subprocess.run([sys.executable, check, objdump, folder, *extra],
                                capture_output=True, text=True, check=False)
        return result.returncode, result.stderr


def main(argv):
    check = argv[1]
    failed = {}
    with tempfile.TemporaryDirectory() as tools:
        objdump = os.path.join(tools, "objdump")
        with open(objdump, "w", encoding="utf-8") as script:
            script.write(FAKE_OBJDUMP)
        os.chmod(objdump, 0o755)
        for name, binaries, extra, passes, named in CASES:
            code, problems = run_case(check, objdump, binaries, extra)
            wrong = [f"exit code {code}"] if (code == 0) != passes else []
            wrong += [f"no problem says \"{text}\"" for text in named if text not in problems]
            if wrong:
                failed[name] = f"{'; '.join(wrong)}\n{problems}"
    for name, why in failed.items():
        print(f"FAIL: {name}: {why}", file=sys.stderr)
    print(f"{len(CASES) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main(sys.argv))
