"""End-to-end cases of "vx6207-cli db". Usage: run_db_case.py CLI SIM FIXTURE CASE"""
import atexit
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLI, SIM, FIXTURE, CASE = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
WORK = tempfile.mkdtemp(prefix="vx-db-")
atexit.register(shutil.rmtree, WORK, True)
UTC = dict(os.environ, TZ="UTC")


def run(*args, env=None):
    result = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=300, env=env)
    return result.returncode, result.stdout, result.stderr


def expect(condition, message):
    if not condition:
        print("FAILED:", message)
        sys.exit(1)


def csv_rows(text):
    return list(csv.reader(io.StringIO(text)))


class Simulator:
    """vx6207-sim on a free loopback port, stopped on exit."""

    def __init__(self, *options):
        self.process = subprocess.Popen([SIM, "--tcp", "0", *options], stdout=subprocess.PIPE, text=True)
        match = re.match(r"listening on (\S+)", self.process.stdout.readline())
        expect(match is not None, "simulator start line")
        self.address = match.group(1)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


def fixture_store():
    store = os.path.join(WORK, "fixture.sqlite")
    result = subprocess.run([FIXTURE, store], capture_output=True, text=True, timeout=60)
    expect(result.returncode == 0, f"fixture: {result.stderr}")
    return store


def case_db_listings():
    store = fixture_store()
    rc, out, err = run("db", "runs", "--store", store, "--csv", env=UTC)
    rows = csv_rows(out)
    expect(rc == 0 and rows[0] == ["Run", "Start", "Station", "Instrument", "Operator", "Lot", "Part No.", "Rows",
                                   "Yield"], f"runs --csv: {rc} {out} {err}")
    uuids = [row[0] for row in rows[1:]]
    # The first run's start on its station's clock (UTC+01:00); yields of judged readings.
    expect([row[1:] for row in rows[1:]] == [
        ["2026-12-01 09:00:00", "ST-A", "123456", "ann", "L1", "P-100", "3", "83.33"],
        ["2026-12-02 08:00:00", "ST-A", "123456", "bob", "L2", "P-100", "5", "50.00"],
        ["2026-12-03 08:00:00", "ST-B", "654321", "bob", "L1", "P-200", "2", "75.00"]], f"runs: {rows}")
    rc, out, _ = run("db", "runs", "--store", store, env=UTC)
    text = out.splitlines()
    expect(rc == 0 and len(text) == 4 and text[0].startswith("Run") and "83.3%" in text[1], f"runs text: {out}")
    expect(len({line.index("Station") if i == 0 else line.index("ST-") for i, line in enumerate(text)}) == 1,
           f"columns aligned: {out}")
    for filters, wanted in ((["--since", "2026-12-02"], [1, 2]), (["--until", "2026-12-02"], [0, 1]),
                            (["--lot", "L1"], [0, 2]), (["--operator", "bob"], [1, 2]), (["--part", "P-100"], [0, 1]),
                            (["--lot", "L1", "--operator", "bob"], [2]), (["--lot", "L9"], [])):
        rc, out, err = run("db", "runs", "--store", store, "--csv", *filters, env=UTC)
        expect(rc == 0 and [row[0] for row in csv_rows(out)[1:]] == [uuids[i] for i in wanted],
               f"runs {filters}: {rc} {out} {err}")
    rc, _, err = run("db", "runs", "--store", store, "--since", "2026-13-01")
    expect(rc == 2 and "YYYY-MM-DD" in err, f"a bad date is a usage error: {rc} {err}")

    for by, filters, wanted in (
            ("channel", [], [["FRONT", "2", "2", "50.00"], ["1", "5", "0", "100.00"], ["2", "3", "2", "60.00"]]),
            ("channel", ["--lot", "L1"], [["1", "5", "0", "100.00"], ["2", "3", "2", "60.00"]]),
            ("day", [], [["2026-12-01", "5", "1", "83.33"], ["2026-12-02", "2", "2", "50.00"],
                         ["2026-12-03", "3", "1", "75.00"]]),
            ("lot", [], [["L1", "8", "2", "80.00"], ["L2", "2", "2", "50.00"]]),
            ("operator", [], [["ann", "5", "1", "83.33"], ["bob", "5", "3", "62.50"]]),
            ("part", ["--operator", "bob"], [["P-100", "2", "2", "50.00"], ["P-200", "3", "1", "75.00"]])):
        rc, out, err = run("db", "yield", "--by", by, "--store", store, "--csv", *filters, env=UTC)
        expect(rc == 0 and csv_rows(out)[1:] == wanted, f"yield --by {by} {filters}: {rc} {out} {err}")
    rc, out, _ = run("db", "yield", "--by", "lot", "--store", store)
    expect(rc == 0 and re.search(r"^L1\s+8\s+2\s+80\.0%$", out, re.M), f"yield text: {out}")
    rc, _, err = run("db", "yield", "--by", "week", "--store", store)
    expect(rc == 2, f"an unknown group is a usage error: {rc} {err}")

    rc, out, err = run("db", "find", "S2", "--store", store, "--csv", env=UTC)
    expect(rc == 0 and csv_rows(out)[1:] == [
        ["2026-12-03 08:00:01.000", uuids[2], "ST-B", "L1", "bob", "1", "1", "FAIL", "CH1", "1.000E+00", "IN", "PASS"],
        ["2026-12-03 08:00:01.000", uuids[2], "ST-B", "L1", "bob", "1", "1", "FAIL", "CH2", "1.900E+00", "IN", "FAIL"],
        ["2026-12-01 09:00:02.500", uuids[0], "ST-A", "L1", "ann", "2", "0", "FAIL", "CH1", "1.020E+00", "IN", "PASS"],
        ["2026-12-01 09:00:02.500", uuids[0], "ST-A", "L1", "ann", "2", "0", "FAIL", "CH2", "1.800E+00", "IN", "FAIL"]],
        f"find S2, newest first: {rc} {out} {err}")
    rc, out, _ = run("db", "find", "S2", "--store", store)
    expect(rc == 0 and len(out.splitlines()) == 3 and "CH2=1.800E+00 IN FAIL" in out, f"find text: {out}")
    rc, out, err = run("db", "find", "NOPE", "--store", store)
    expect(rc == 0 and len(out.splitlines()) == 1 and "No measurement of NOPE" in err, f"find none: {out} {err}")

    rc, out, err = run("db", "show", uuids[0][:8], "--store", store, env=UTC)
    expect(rc == 0 and "Lot:          L1" in out and "Started:      2026-12-01 09:00:00 (UTC+01:00)" in out
           and re.search(r"^CH2\s+3\s+66\.67%", out, re.M) and re.search(r"^CH1\s+3\s+100\.00%", out, re.M),
           f"show: {rc} {out} {err}")
    rc, out, err = run("db", "show", uuids[1], "--store", store, "--csv")
    expect(rc == 0 and out.startswith("Channel,Readings,") and "FRONT,4,2,2," in out and "Operator:" in err,
           f"show --csv: {rc} {out} {err}")
    rc, out, _ = run("db", "show", uuids[1], "--store", store)
    expect("Gaps: 1" in out, f"the gap row counts as a gap: {out}")

    missing = os.path.join(WORK, "missing.sqlite")
    junk = os.path.join(WORK, "junk.sqlite")
    with open(junk, "wb") as file:
        file.write(b"these are not the rows you are looking for\n" * 100)
    for args, status, message in ((["runs", "--store", missing], 1, "There is no results store at " + missing),
                                  (["runs", "--store", junk], 1, "Failed to open file."),
                                  (["check", "--store", junk], 1, "Failed to open file."),
                                  (["show", "ffffffff", "--store", store], 1, "There is no run ffffffff in the store."),
                                  (["export", "ffffffff", "-o", os.path.join(WORK, "x.csv"), "--store", store], 1,
                                   "There is no run ffffffff"),
                                  (["show", "", "--store", store], 2, "names more than one run"),
                                  (["yield", "--store", store], 2, "--by")):
        rc, out, err = run("db", *args)
        expect(rc == status and message in err, f"db {args}: {rc} {out} {err}")
    expect(not os.path.exists(missing), "a query does not create a store")


def capture(sim, config, target, count):
    rc, _, err = run("capture", "--lan", sim.address, "--model", "VX6207-02", "--config", config, "--interval", "0",
                     "--count", str(count), *target)
    expect(rc == 0, f"capture {target}: {rc} {err}")


def table_of(text):
    rows = text.splitlines()
    start = next((i for i, row in enumerate(rows) if row.startswith("Channel ")), None)
    expect(start is not None, f"a statistics table in {text!r}")
    return [row for row in rows[start:] if row]


def imported(store, path, runs_added, rows_added, runs_known):
    rc, _, err = run("db", "import", path, "--store", store)
    wanted = f"{runs_added} run(s) added with {rows_added} row(s); {runs_known} run(s) already in the store."
    expect(rc == 0 and wanted in err, f"import {path}: {rc} {err} (wanted {wanted})")


def workbook_values(book):
    import openpyxl
    return [[cell for cell in row] for sheet in openpyxl.load_workbook(book).worksheets
            for row in sheet.iter_rows(values_only=True)]


def case_db_round_trips():
    # Six MUX channels (one failing) captured in every text dialect and as a workbook, imported (the
    # second time nothing), exported again byte for byte, and shown with the summary's table.
    limits = [option for channel in range(1, 7) for option in ("--channel-limits", f"{channel}=0.9:1.1")]
    with Simulator("--model", "VX6207-02", "--no-front-cable", "--mux-channels", "1,2,3,4,5,6", "--mux-select", "1",
                   "--scan-mode", "AUTO", "--resistance", "1.0", "--channel-resistance", "4=1.8", *limits) as sim:
        for separator, decimal in [(s, d) for s in range(4) for d in range(2)] + [(None, None)]:
            config = os.path.join(WORK, f"dialect-{separator}-{decimal}.ini")
            with open(config, "wb") as file:
                file.write(f"[FILE_TYPE]\r\nSeparator={separator or 0}\r\nDecimal={decimal or 0}\r\n"
                           "[SAVE]\r\nSaveMuxJudge=1\r\nSaveTimeMs=1\r\n".encode())
            book = separator is None
            result = os.path.join(WORK, "rt.xlsx" if book else f"rt-{separator}-{decimal}.csv")
            target = ["--xlsx", result] if book else ["-o", result]
            store = os.path.join(WORK, f"rt-{separator}-{decimal}.sqlite")
            capture(sim, config, target, 3)
            imported(store, result, 1, 3, 0)
            imported(store, result, 0, 0, 1)
            capture(sim, config, target, 2)  # a second run appended: only it is new
            imported(store, result, 1, 2, 1)
            rc, out, err = run("db", "runs", "--store", store, "--csv")
            uuids = [row[0] for row in csv_rows(out)[1:]]
            expect(rc == 0 and len(uuids) == 2 and [row[7] for row in csv_rows(out)[1:]] == ["3", "2"],
                   f"runs of {result}: {out} {err}")
            for index, uuid in enumerate(uuids):
                rc, shown, err = run("db", "show", uuid, "--store", store)
                rc2, summary, _ = run("summary", result, "--run", str(index + 1))
                expect(rc == 0 and rc2 == 0 and table_of(shown) == table_of(summary),
                       f"show {uuid} = summary --run {index + 1}: {shown} {summary} {err}")
            exports = []
            for uuid in uuids:
                out_path = os.path.join(WORK, f"export-{uuid}" + (".xlsx" if book else ".csv"))
                rc, _, err = run("db", "export", uuid, "-o", out_path, "--store", store, "--config", config)
                expect(rc == 0, f"export {uuid}: {rc} {err}")
                exports.append(out_path)
            if book:
                both = workbook_values(exports[0]) + workbook_values(exports[1])
                expect(both == workbook_values(result), f"the workbook's cells: {both} {workbook_values(result)}")
            else:
                again = b"".join(open(path, "rb").read() for path in exports)
                expect(again == open(result, "rb").read(), f"{result} written again byte for byte")
            rc, _, err = run("db", "export", uuids[0], "-o", exports[0], "--store", store)
            expect(rc == 1 and "already exists" in err, f"export never overwrites: {rc} {err}")
        rc, out, err = run("db", "show", uuids[0], "--store", store)
        expect("Conditions:   kept (setup snapshot)" in out and "Instrument:" in out, f"snapshot kept: {out}")


def case_db_check():
    with Simulator("--model", "VX6207-02", "--resistance", "1.0") as sim:
        config = os.path.join(WORK, "plain.ini")
        with open(config, "wb") as file:
            file.write(b"[SAVE]\r\nSaveTimeMs=1\r\n")
        result = os.path.join(WORK, "checked.csv")
        store = os.path.join(WORK, "checked.sqlite")
        capture(sim, config, ["-o", result], 5)
        imported(store, result, 1, 5, 0)
    rc, out, err = run("db", "check", "--store", store)
    expect(rc == 0 and "Integrity: ok" in out and "hold the same rows" in out, f"check: {rc} {out} {err}")
    original = open(result, "rb").read()
    lines = original.split(b"\r\n")[:-1]
    # A row the store lacks (as a kill -9 between the file's write and the store's leaves it), then a
    # row the file lacks.
    fields = lines[-1].split(b",")
    value = lines[0].split(b",").index(b"MeasValue")
    fields[0], fields[value] = b"6", b"9.9999E+00"
    for text, where in ((original + b",".join(fields) + b"\r\n", "only in the file: row 6"),
                        (b"\r\n".join(lines[:-1]) + b"\r\n", "only in the store: row 5")):
        with open(result, "wb") as file:
            file.write(text)
        rc, out, err = run("db", "check", "--store", store)
        expect(rc == 1 and where in out, f"check names {where}: {rc} {out} {err}")
    os.remove(result)
    rc, out, err = run("db", "check", "--store", store)
    expect(rc == 1 and result in out, f"a missing result file is named: {rc} {out} {err}")


def case_db_captured():
    # Runs the capture itself stored (a MUX scan with serials typed in key mode, and the front
    # terminals at an interval into a workbook): export gives the capture's file back, importing that
    # file adds nothing, and check finds store and files alike.
    with Simulator("--model", "VX6207-02", "--no-front-cable", "--mux-channels", "1,2,3", "--mux-select", "1",
                   "--scan-mode", "AUTO", "--resistance", "1.0", "--channel-resistance", "2=1.8",
                   *[option for channel in (1, 2, 3) for option in ("--channel-limits", f"{channel}=0.9:1.1")]) as sim:
        config = os.path.join(WORK, "captured.ini")
        with open(config, "wb") as file:
            file.write(b"[FILE_TYPE]\r\nSeparator=2\r\nDecimal=1\r\n[SAVE]\r\nSaveMuxJudge=1\r\nSaveTimeMs=1\r\n")
        result = os.path.join(WORK, "captured.csv")
        store = os.path.join(WORK, "captured.sqlite")
        args = ["capture", "--lan", sim.address, "--model", "VX6207-02", "--config", config, "-o", result,
                "--store", store, "--operator", "ann", "--lot", "L7", "--part", "HX-1", "--method", "key"]
        done = subprocess.run([CLI, *args], input="A1\nA2\n\nA1\nq\n", capture_output=True, text=True, timeout=120)
        expect(done.returncode == 0, f"key capture: {done.returncode} {done.stderr}")
    rc, out, err = run("db", "runs", "--store", store, "--csv", "--lot", "L7")
    rows = csv_rows(out)[1:]
    expect(rc == 0 and len(rows) == 1 and rows[0][4:8] == ["ann", "L7", "HX-1", "4"], f"captured run: {out} {err}")
    uuid = rows[0][0]
    again = os.path.join(WORK, "again.csv")
    rc, _, err = run("db", "export", uuid[:8], "-o", again, "--store", store, "--config", config)
    expect(rc == 0 and open(again, "rb").read() == open(result, "rb").read(), f"export of a capture: {rc} {err}")
    imported(store, result, 0, 0, 1)
    rc, out, err = run("db", "find", "A1", "--store", store, "--csv")
    found = csv_rows(out)[1:]
    expect(rc == 0 and len(found) == 6 and [row[6] for row in found] == ["1"] * 3 + ["0"] * 3
           and [row[8] for row in found[:3]] == ["CH1", "CH2", "CH3"] if found else False,
           f"find A1: newest (the retest) first: {out} {err}")
    rc, out, err = run("db", "yield", "--by", "channel", "--store", store, "--csv")
    expect(rc == 0 and [row[:3] for row in csv_rows(out)[1:]] == [["1", "4", "0"], ["2", "0", "4"], ["3", "4", "0"]],
           f"yield of the capture: {out} {err}")
    rc, out, err = run("db", "check", "--store", store)
    expect(rc == 0 and "hold the same rows" in out, f"check of a capture: {rc} {out} {err}")


def case_db_export_layout():
    # Runs captured with columns and dialects other than the configuration has when they are
    # exported (with temperature, without, into a workbook, and without a setup snapshot): each
    # comes back as its capture wrote it, the temperature included.
    later = b"[FILE_TYPE]\r\nSeparator=2\r\nDecimal=0\r\n[SAVE]\r\nSaveTemp=0\r\nSaveJudge=1\r\nSaveMuxJudge=0\r\n" \
            b"SaveDate=0\r\nSaveDataIndex=1\r\nSaveTimeMs=0\r\n"
    # Without the run's record only the columns are the run's: the dialect stays the configuration's.
    later_bare = b"[SAVE]\r\nSaveTemp=1\r\nSaveJudge=1\r\nSaveMuxJudge=0\r\nSaveDate=0\r\n"
    runs = (("temp", b"[FILE_TYPE]\r\nSeparator=1\r\nDecimal=1\r\n[SAVE]\r\nSaveTemp=1\r\nSaveMuxJudge=1\r\n"
                     b"SaveTimeMs=1\r\n", "temp.csv", later),
            ("plain", b"[FILE_TYPE]\r\nSeparator=0\r\nDecimal=0\r\n[SAVE]\r\nSaveTemp=0\r\nSaveJudge=0\r\n"
                      b"SaveDataIndex=0\r\n", "plain.csv", later),
            ("book", b"[SAVE]\r\nSaveTemp=1\r\nSaveDate=0\r\nSaveMuxJudge=1\r\n", "book.xlsx", later),
            ("bare", b"[SAVE]\r\nSaveTemp=0\r\nSaveJudge=0\r\nSaveMuxJudge=1\r\n", "bare.csv", later_bare))
    store = os.path.join(WORK, "layouts.sqlite")
    with Simulator("--model", "VX6207-02", "--no-front-cable", "--mux-channels", "1,2,3", "--mux-select", "1",
                   "--scan-mode", "AUTO", "--resistance", "1.0", "--channel-resistance", "2=1.8",
                   *[option for channel in (1, 2, 3) for option in ("--channel-limits", f"{channel}=0.9:1.1")]) as sim:
        for lot, settings, name, _ in runs:
            config = os.path.join(WORK, lot + ".ini")
            with open(config, "wb") as file:
                file.write(settings)
            result = os.path.join(WORK, name)
            target = (["--xlsx", result] if name.endswith(".xlsx") else ["-o", result]) + \
                (["--no-setup"] if lot == "bare" else [])
            capture(sim, config, ["--store", store, "--lot", lot, *target], 3)
    exported = {}
    for lot, _, name, settings in runs:
        config = os.path.join(WORK, lot + ".ini")
        with open(config, "wb") as file:
            file.write(settings)
        rc, out, err = run("db", "runs", "--store", store, "--csv", "--lot", lot)
        expect(rc == 0 and len(csv_rows(out)) == 2, f"the run of {lot}: {out} {err}")
        path = os.path.join(WORK, "export-" + name)
        rc, _, err = run("db", "export", csv_rows(out)[1][0], "-o", path, "--store", store, "--config", config)
        expect(rc == 0, f"export of {lot}: {rc} {err}")
        exported[lot] = (os.path.join(WORK, name), path, err)
    for lot in ("plain", "bare"):
        captured, path, err = exported[lot]
        expect(open(path, "rb").read() == open(captured, "rb").read(),
               f"{lot} written again byte for byte: {open(path, 'rb').read()!r} {open(captured, 'rb').read()!r}")
    expect("No record of the run" in exported["bare"][2] and "No record" not in exported["plain"][2],
           f"the header stands in for a missing record, and says so: {exported['bare'][2]}")
    captured, path, _ = exported["temp"]
    lines = open(captured, "rb").read().split(b"\r\n")
    expect(lines[0].endswith(b"Temperature;") and any(line.endswith(b";23,0") for line in lines[1:-1]),
           f"the capture recorded the temperature: {lines}")
    expect(open(path, "rb").read() == open(captured, "rb").read(),
           f"temp written again byte for byte: {open(path, 'rb').read()!r} {open(captured, 'rb').read()!r}")
    captured, path, _ = exported["book"]
    cells = workbook_values(captured)
    column = cells[0].index("Temperature")
    expect(any(row[column] not in (None, "") for row in cells[1:]), f"the workbook's temperature: {cells}")
    expect(workbook_values(path) == cells, f"the workbook's cells: {workbook_values(path)} {cells}")


def case_db_import_refusals():
    store = os.path.join(WORK, "refusals.sqlite")
    foreign = os.path.join(WORK, "people.csv")
    with open(foreign, "wb") as file:
        file.write(b"Name,Age\r\nBob,3\r\n")
    rc, _, err = run("db", "import", foreign, os.path.join(WORK, "missing.csv"), "--store", store)
    expect(rc == 1 and "is not a result file of this program" in err and "missing.csv" in err,
           f"import refusals: {rc} {err}")
    rc, out, _ = run("db", "runs", "--store", store, "--csv")
    expect(rc == 0 and len(csv_rows(out)) == 1, f"nothing stored: {out}")


CASES = {name[5:]: function for name, function in globals().items() if name.startswith("case_")}
CASES[CASE]()
print("PASSED", CASE)
