"""A store that "vx6207-cli db import" fills from a result file equals the store the capture that
wrote the file filled, run by run, row by row, reading by reading: in each text dialect and as a
workbook. Usage: run_import_case.py CLI SIM CASE"""
import atexit
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

CLI, SIM, CASE = sys.argv[1], sys.argv[2], sys.argv[3]
# The real path: the store names a result file by the path a later reader finds it under.
WORK = os.path.realpath(tempfile.mkdtemp(prefix="vx-import-"))
atexit.register(shutil.rmtree, WORK, True)
# A zone east of UTC by a fraction of an hour, no summer time: a wrong sign or a lost offset shows.
ZONE = dict(os.environ, TZ="XST-05:30")

# separator, decimal mark (None: a workbook), and what else each file records or leaves out.
CASES = {
    "comma_point": (0, 0, {}),
    "comma_comma": (0, 1, {"SaveTemp": 1}),
    "semicolon_point": (1, 0, {"SaveTimeMs": 0}),
    "semicolon_comma": (1, 1, {"SaveMuxJudge": 0}),
    "tab_point": (2, 0, {"SaveJudge": 0, "SaveTemp": 1}),
    "tab_comma": (2, 1, {"SaveDataIndex": 0}),
    "blank_point": (3, 0, {}),
    "blank_comma": (3, 1, {"SaveTimeMs": 0}),
    "workbook": (None, None, {"SaveTemp": 1}),
}

# What a result file cannot know, so the imported store cannot either: compared only where the file
# or its setup snapshot holds it.
DOCUMENTED = """
run.uuid: made anew for each run stored
run.station: the station the capture ran on; an import does not know it
run.operator, run.lot, run.part_no, run.note: not in a result file
run.start_ms: the capture's moment of Start; an import has its first row's time (compared within 5 s)
run.end_ms: the capture's end; an import's is the time it was imported
row.serial, row.retest: the part's serial is not in a result file
row.time_ms: to the second where the file has no milliseconds
reading.value_text, row.temperature: a workbook holds them as numbers (values compared as numbers there)
reading.comparator: only where the file has the CompJudge columns
reading.judge: only where the file has the MuxJudge columns
"""

CHANNELS = [1, 3, 4, 6, 7, 9]  # not 1..6, so that a position is never taken for its channel
ROWS = 8


def expect(condition, message):
    if not condition:
        print("FAILED:", message)
        sys.exit(1)


class Simulator:
    """vx6207-sim on a loopback port (a free one, or the one given), stopped on exit."""

    OPTIONS = ["--model", "VX6207-02", "--no-front-cable", "--mux-channels", ",".join(map(str, CHANNELS)),
               "--mux-select", "1", "--scan-mode", "AUTO", "--resistance", "1.0",
               "--channel-resistance", "4=1.8", "--channel-resistance", "9=0.5",
               *[option for channel in CHANNELS for option in ("--channel-limits", f"{channel}=0.9:1.1")]]

    def __init__(self, port="0"):
        self.process = subprocess.Popen([SIM, "--tcp", port, *self.OPTIONS], stdout=subprocess.PIPE, text=True)
        match = re.match(r"listening on (\S+)", self.process.stdout.readline())
        expect(match is not None, "simulator start line")
        self.address = match.group(1)

    def stop(self, kill=False):
        if self.process.poll() is None:
            self.process.kill() if kill else self.process.terminate()
        self.process.wait(timeout=10)


def capture_with_gap(config, target, store):
    """A scan at an interval into the file and the store; the instrument vanishes after three rows and
    comes back on its port, which leaves one gap row."""
    sim = Simulator()
    later = []
    try:
        capture = subprocess.Popen(
            [CLI, "capture", "--lan", sim.address, "--model", "VX6207-02", "--config", config, "--interval", "0.1",
             "--count", str(ROWS), "--reconnect", "60", *target, "--store", store, "--operator", "ann", "--lot", "L1",
             "--part", "P-7"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ZONE)
        for _ in range(3):
            row = capture.stdout.readline()
            expect(row.startswith("#"), f"a row before the loss: {row!r}")
        sim.stop(kill=True)
        while True:
            line = capture.stderr.readline()
            expect(line != "", "the capture says it is reconnecting")
            if line.startswith("Reconnecting"):
                break
        later.append(Simulator(sim.address.rsplit(":", 1)[1]))
        _, err = capture.communicate(timeout=120)
        expect(capture.returncode == 0, f"capture: {capture.returncode} {err}")
    finally:
        for process in [sim, *later]:
            process.stop()


def runs_of(store):
    db = sqlite3.connect(store)
    db.row_factory = sqlite3.Row
    runs = []
    for run in db.execute("SELECT r.*, s.name AS station FROM run r JOIN station s ON s.id = r.station_id "
                          "ORDER BY r.start_ms, r.id"):
        channels = [tuple(c) for c in db.execute(
            "SELECT channel, name, unit, upper, lower, reference FROM run_channel WHERE run_id = ? ORDER BY channel",
            (run["id"],))]
        rows = []
        for row in db.execute("SELECT w.*, j.text AS total FROM row w LEFT JOIN judgement j ON j.id = w.total_judge "
                              "WHERE w.run_id = ? ORDER BY w.id", (run["id"],)):
            readings = [dict(r) for r in db.execute(
                "SELECT g.channel, g.value_text, g.value, c.text AS comparator, j.text AS judge FROM reading g "
                "LEFT JOIN judgement c ON c.id = g.comparator LEFT JOIN judgement j ON j.id = g.judge "
                "WHERE g.row_id = ? ORDER BY g.channel", (row["id"],))]
            rows.append((dict(row), readings))
        counts = [tuple(c) for c in db.execute(
            "SELECT n.channel, j.text, c.text, n.n FROM reading_count n LEFT JOIN judgement j ON j.id = n.judge "
            "LEFT JOIN judgement c ON c.id = n.comparator WHERE n.run_id = ? ORDER BY 1, 2, 3", (run["id"],))]
        runs.append((dict(run), channels, rows, counts))
    db.close()
    return runs


def differences(captured, imported, settings, workbook):
    """Every field that differs beyond the documented ones, named."""
    found = []
    if len(captured) != len(imported):
        return [f"runs: {len(captured)} captured, {len(imported)} imported"]
    with_ms = settings.get("SaveTimeMs", 1) == 1
    with_comparator = settings.get("SaveJudge", 1) == 1
    with_judge = settings.get("SaveMuxJudge", 1) == 1
    for index, ((run, channels, rows, counts), (run2, channels2, rows2, counts2)) in enumerate(zip(captured, imported)):
        where = f"run {index + 1}"
        for field in ("utc_offset_min", "program", "version", "idn", "model", "instrument_serial", "interface", "port",
                      "method", "interval_s", "count", "channel", "result_path", "setup_text", "ended", "cause"):
            if run[field] != run2[field]:
                found.append(f"{where}: {field}: captured {run[field]!r}, imported {run2[field]!r}")
        if abs(run["start_ms"] - run2["start_ms"]) > 5000:
            found.append(f"{where}: start_ms: captured {run['start_ms']}, imported {run2['start_ms']}")
        if channels != channels2:
            found.append(f"{where}: channels: captured {channels}, imported {channels2}")
        if len(rows) != len(rows2):
            found.append(f"{where}: {len(rows)} rows captured, {len(rows2)} imported")
        for place, ((row, readings), (row2, readings2)) in enumerate(zip(rows, rows2), 1):
            at = f"{where} row {place}"
            for field in ("number", "total", "gap") + (() if workbook else ("temperature",)):
                if row[field] != row2[field]:
                    found.append(f"{at}: {field}: captured {row[field]!r}, imported {row2[field]!r}")
            times = (row["time_ms"], row2["time_ms"]) if with_ms else (row["time_ms"] // 1000, row2["time_ms"] // 1000)
            if times[0] != times[1]:
                found.append(f"{at}: time_ms: captured {row['time_ms']}, imported {row2['time_ms']}")
            if len(readings) != len(readings2):
                found.append(f"{at}: {len(readings)} readings captured, {len(readings2)} imported")
            for reading, reading2 in zip(readings, readings2):
                fields = ["channel", "value"] + ([] if workbook else ["value_text"]) \
                    + (["comparator"] if with_comparator else []) + (["judge"] if with_judge else [])
                for field in fields:
                    if reading[field] != reading2[field]:
                        found.append(f"{at} channel {reading['channel']}: {field}: captured {reading[field]!r}, "
                                     f"imported {reading2[field]!r}")
        # The counts yields are answered from: whole where the file holds both judgements, else by channel.
        if not (with_comparator and with_judge):
            counts = sorted({(c[0], sum(n[3] for n in counts if n[0] == c[0])) for c in counts})
            counts2 = sorted({(c[0], sum(n[3] for n in counts2 if n[0] == c[0])) for c in counts2})
        if counts != counts2:
            found.append(f"{where}: reading counts: captured {counts}, imported {counts2}")
    return found


def case_import_equals_capture(name):
    separator, decimal, settings = CASES[name]
    workbook = separator is None
    config = os.path.join(WORK, "capture.ini")
    with open(config, "wb") as file:
        keys = dict({"SaveMuxJudge": 1, "SaveTimeMs": 1}, **settings)
        file.write(f"[FILE_TYPE]\r\nSeparator={separator or 0}\r\nDecimal={decimal or 0}\r\n[SAVE]\r\n".encode()
                   + "".join(f"{key}={value}\r\n" for key, value in keys.items()).encode())
    result = os.path.join(WORK, "result.xlsx" if workbook else "result.csv")
    captured = os.path.join(WORK, "captured.sqlite")
    imported = os.path.join(WORK, "imported.sqlite")
    capture_with_gap(config, ["--xlsx", result] if workbook else ["-o", result], captured)
    done = subprocess.run([CLI, "db", "import", result, "--store", imported], capture_output=True, text=True,
                          timeout=120, env=ZONE)
    expect(done.returncode == 0 and "1 run(s) added with" in done.stderr, f"import: {done.returncode} {done.stderr}")
    runs = runs_of(captured)
    expect(len(runs) == 1 and len(runs[0][2]) == ROWS + 1 and sum(row["gap"] for row, _ in runs[0][2]) == 1,
           f"the capture stored {ROWS} rows and one gap: {runs}")
    expect(any(r["judge"] == "FAIL" for _, readings in runs[0][2] for r in readings), "a failing channel captured")
    temperatures = [row["temperature"] for row, _ in runs[0][2]]
    expect(any(temperatures) if settings.get("SaveTemp", 0) == 1 else not any(temperatures),
           f"the capture stored a temperature where its rows recorded one: {temperatures}")
    found = differences(runs, runs_of(imported), settings, workbook)
    expect(not found, "the imported store differs from the captured one:\n  " + "\n  ".join(found)
           + "\n(documented differences, not compared:" + DOCUMENTED + ")")


expect(CASE in CASES, f"no case {CASE}")
case_import_equals_capture(CASE)
print("PASSED", CASE)
