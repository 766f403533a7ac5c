"""Cp, Cpk, Pp and Ppk of "summary --csv" and "db show --csv" against numpy.

A MUX result file written here with the readings of seven channels, and beside it the setup
snapshot that gives each channel its limits: two-sided, one-sided upper, one-sided lower, none,
one reading only, constant readings, and a REF% window. numpy recomputes every figure from the
readings as written; a figure that cannot be computed must be an empty cell in the CSV and "-"
in the table, and no file may hold inf or nan.
Usage: check_capability.py CLI
"""
import atexit
import csv
import io
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy

CLI = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="vx-capability-")
atexit.register(shutil.rmtree, WORK, True)
UTC = dict(os.environ, TZ="UTC")
ROWS = 25
NOT_MEASURED = "-----------"
MARGIN_PERCENT = 10.0
NANO = 1e9  # comparator values are counts of 1e-9 ohm


def run(*args):
    result = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120, env=UTC)
    return result.returncode, result.stdout, result.stderr


def expect(condition, message):
    if not condition:
        print("FAILED:", message)
        sys.exit(1)


def noise(channel, row):
    # Deterministic scatter of a few tens of micro-ohms, different per channel.
    return ((row * 7919 + channel * 104729) % 97 - 48) * 2e-5


# Per channel: its comparator (on, mode, upper, lower, pass condition) and its readings.
# Pass conditions: 1 Hi (passes above the upper value: a lower limit only), 2 IN, 3 Lo (an upper
# limit only). REF% keeps the percentage in thousandths.
CHANNELS = {
    "CH1": dict(comp=(1, 0, 1.01, 0.99, 2), limits=(0.99, 1.01), values=[1.0 + noise(1, r) for r in range(ROWS)]),
    "CH2": dict(comp=(1, 0, 1.05, 1.01, 3), limits=(None, 1.01), values=[1.0 + noise(2, r) for r in range(ROWS)]),
    "CH3": dict(comp=(1, 0, 0.99, 0.95, 1), limits=(0.99, None), values=[1.0 + noise(3, r) for r in range(ROWS)]),
    "CH4": dict(comp=(0, 0, 1.01, 0.99, 2), limits=(None, None), values=[1.0 + noise(4, r) for r in range(ROWS)]),
    "CH5": dict(comp=(1, 0, 1.01, 0.99, 2), limits=(0.99, 1.01), values=[1.0004] + [None] * (ROWS - 1)),
    "CH6": dict(comp=(1, 0, 1.01, 0.99, 2), limits=(0.99, 1.01), values=[1.0] * ROWS),
    "CH7": dict(comp=(1, 1, 1.0, 2000, 2), limits=(0.98, 1.02), values=[1.0 + 3 * noise(7, r) for r in range(ROWS)]),
}


def write_snapshot(path):
    rc, _, err = run("defaults", "--model", "10", "-o", path)
    expect(rc == 0, f"defaults: {rc} {err}")
    with open(path, "rb") as file:
        lines = file.read().decode().split("\r\n")
    edited = []
    for line in lines:
        fields = line.split(",")
        if fields[0] == "MUX_ON":
            line = "MUX_ON,1"
        elif fields[0] == "MUX_COMP" and fields[1] == "0" and f"CH{int(fields[2]) + 1}" in CHANNELS:
            on, mode, upper, lower, passing = CHANNELS[f"CH{int(fields[2]) + 1}"]["comp"]
            low = int(lower) if mode else round(lower * NANO)
            line = f"MUX_COMP,0,{fields[2]},{on},{mode},0,{round(upper * NANO)},{low},{passing}"
        edited.append(line)
    with open(path, "wb") as file:
        file.write("\r\n".join(edited).encode())


def write_result(path):
    names = list(CHANNELS)
    header = ["Number", "Date", "Time", "TotalJudge"]
    for name in names:
        header += [f"{name}_MeasValue", f"{name}_CompJudge", f"{name}_MuxJudge"]
    rows = [",".join(header) + ","]
    for row in range(ROWS):
        cells = [str(row + 1), "2026-12-01", f"09:00:{row:02d}", "PASS"]
        for name in names:
            value = CHANNELS[name]["values"][row]
            cells += [NOT_MEASURED, "---", "----"] if value is None else [f"{value:.5E}", "IN", "PASS"]
        rows.append(",".join(cells))
    with open(path, "wb") as file:
        file.write(("\r\n".join(rows) + "\r\n").encode())


def expected_figures(name):
    # Every figure from the readings as the file holds them, the way a handbook defines it.
    values = numpy.array([float(f"{v:.5E}") for v in CHANNELS[name]["values"] if v is not None])
    lower, upper = CHANNELS[name]["limits"]
    figures = dict(Cp=None, Cpk=None, Pp=None, Ppk=None, StdDevWithin=None, Marginal=0)
    if lower is not None and upper is not None:
        band = (upper - lower) * MARGIN_PERCENT / 100.0
        inside = (values >= lower) & (values <= upper)
        figures["Marginal"] = int(numpy.sum(inside & ((values - lower <= band) | (upper - values <= band))))
    if len(values) < 2:
        return figures
    mean = numpy.mean(values)
    within = numpy.mean(numpy.abs(numpy.diff(values))) / 1.128
    overall = numpy.std(values, ddof=1)
    figures["StdDevWithin"] = within
    for sigma, two, one in ((within, "Cp", "Cpk"), (overall, "Pp", "Ppk")):
        if sigma <= 0:
            continue
        sides = []
        if upper is not None:
            sides.append((upper - mean) / (3 * sigma))
        if lower is not None:
            sides.append((mean - lower) / (3 * sigma))
        if lower is not None and upper is not None:
            figures[two] = (upper - lower) / (6 * sigma)
        figures[one] = min(sides) if sides else None
    return figures


def check_csv(text, source):
    expect(not re.search(r"inf|nan", text, re.I), f"{source}: no inf or nan in {text!r}")
    rows = list(csv.DictReader(io.StringIO(text)))
    expect([row["Channel"] for row in rows] == list(CHANNELS), f"{source}: channels {rows}")
    for row in rows:
        name = row["Channel"]
        wanted = expected_figures(name)
        for key in ("Cp", "Cpk", "Pp", "Ppk", "StdDevWithin"):
            if wanted[key] is None:
                expect(row[key] == "", f"{source} {name} {key}: absent, got {row[key]!r}")
            else:
                got = float(row[key])
                expect(math.isclose(got, wanted[key], rel_tol=1e-6),
                       f"{source} {name} {key}: {got} against numpy's {wanted[key]}")
        expect(int(row["Marginal"]) == wanted["Marginal"],
               f"{source} {name} Marginal: {row['Marginal']} against {wanted['Marginal']}")
        lower, upper = CHANNELS[name]["limits"]
        for key, limit in (("LowerLimit", lower), ("UpperLimit", upper)):
            expect((row[key] == "") if limit is None else math.isclose(float(row[key]), limit, rel_tol=1e-9),
                   f"{source} {name} {key}: {row[key]!r} against {limit}")
    return rows


def main():
    result = os.path.join(WORK, "cap.csv")
    write_result(result)
    write_snapshot(os.path.join(WORK, "cap.setup-20261201-085959.vxf"))
    config = os.path.join(WORK, "margin.ini")
    with open(config, "wb") as file:
        file.write(f"[ALARM]\r\nMarginPercent={MARGIN_PERCENT:g}\r\n".encode())

    summary = os.path.join(WORK, "summary.csv")
    rc, out, err = run("summary", result, "--csv", summary, "--config", config)
    expect(rc == 0, f"summary: {rc} {out} {err}")
    with open(summary, "rb") as file:
        rows = check_csv(file.read().decode(), "summary --csv")
    # The table shows what cannot be computed as "-": no limits, one reading, constant readings.
    table = {line.split()[0]: line.split() for line in out.splitlines()[1:] if line.strip()}
    for name, absent in (("CH4", 4), ("CH5", 4), ("CH6", 4), ("CH2", 2), ("CH3", 2)):
        expect(table[name][7:11].count("-") == absent, f"table row {table[name]}")

    # The same run from the station's store: its conditions are kept with it.
    store = os.path.join(WORK, "store.sqlite")
    rc, _, err = run("db", "import", result, "--store", store)
    expect(rc == 0, f"import: {rc} {err}")
    rc, out, err = run("db", "runs", "--store", store, "--csv")
    expect(rc == 0, f"runs: {rc} {err}")
    uuid = list(csv.DictReader(io.StringIO(out)))[0]
    uuid = uuid.get("Run") or uuid.get("UUID") or next(iter(uuid.values()))
    rc, out, err = run("db", "show", uuid, "--store", store, "--csv", "--config", config)
    expect(rc == 0, f"db show: {rc} {out} {err}")
    stored = check_csv(out, "db show --csv")
    expect(stored == rows, f"db show and summary agree: {stored} {rows}")


main()
