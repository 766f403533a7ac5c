"""vx6207-cli cases that trace a run: millisecond time stamps, the conditions left beside the result file,
and the comparison of settings. Usage: run_trace_case.py CLI SIM CASE"""
import datetime
import os
import re

import openpyxl

from run_cli_case import WORK, Simulator, expect, lines, run, run_case

# Changes to a model's default settings file that make a rich set of front conditions: a fixed
# range with the comparator, averaging, a delay, a speed, temperature correction and beeps.
RICH_FRONT = {
    "AUTO_RANGE,1": "AUTO_RANGE,0",
    "RANGE,10": "RANGE,3",
    "COMP,0,0,0,0": "COMP,1,0,1100000000,900000000",
    "AVG,0,10": "AVG,1,20",
    "DELAY,0,0": "DELAY,1,150",
    "SPEED,0": "SPEED,2",
    "TC,0,20.000000,3930": "TC,1,21.500000,3900",
    "BEEP_TYPE,0,0,2": "BEEP_TYPE,0,2,3",
}


def write_config(name, text):
    path = os.path.join(WORK, name)
    with open(path, "wb") as file:
        file.write(text.replace("\n", "\r\n").encode())
    return path


def settings_file(name, model, changes):
    """The model's default settings with whole lines replaced."""
    path = os.path.join(WORK, name)
    rc, _, err = run("defaults", "--model", model, "-o", path)
    expect(rc == 0, f"defaults: {rc} {err}")
    text = open(path, "rb").read()
    for old, new in changes.items():
        line = f"\r\n{old}\r\n".encode()
        expect(line in text, f"{old} in the default settings")
        text = text.replace(line, f"\r\n{new}\r\n".encode())
    open(path, "wb").write(text)
    return path


def case_diff():
    rich = settings_file("rich.vxf", "8", RICH_FRONT)
    with Simulator("--model", "VX6207") as sim:
        rc, _, err = run("write-settings", rich, "--lan", sim.address, "--model", "8")
        expect(rc == 0, f"write-settings: {rc} {err}")
        rc, out, err = run("diff", rich, "--lan", sim.address)
        expect(rc == 0 and out == "", f"the instrument holds what was sent: {rc} {out} {err}")
        for command in (":SAMPle:RATE FAST", ":CALCulate:AVERage:COUNt 30", ":CALCulate:LIMit:UPPer 1.2E+00"):
            run("send", "--lan", sim.address, command, "--timeout-ms", "200")  # a setting has no reply
        rc, out, err = run("diff", rich, "--lan", sim.address)
        expect(rc == 1, f"three items changed: {rc} {out} {err}")
        expect(out.splitlines() == ["Speed: MED (file) / FAST (instrument)",
                                    "Average times: 20 (file) / 30 (instrument)",
                                    "Comparator upper: 01.1000 \u03a9 (file) / 01.2000 \u03a9 (instrument)"],
               f"the items in the operator's words: {out}")
    rc, out, err = run("diff", rich, "--lan", "127.0.0.1:1")
    expect(rc == 2 and "Failed to load settings." in err and out == "", f"no instrument: {rc} {out} {err}")

    # Two files need no instrument; files of two models differ in their model first.
    mux = settings_file("mux.vxf", "10", {"MUX_COMP,0,3,0,0,0,0,0,2": "MUX_COMP,0,3,1,0,0,1100000000,900000000,2",
                                          "MUX_RANGE,0,3,10": "MUX_RANGE,0,3,3",
                                          "MUX_AUTO_RANGE,0,3,1": "MUX_AUTO_RANGE,0,3,0"})
    other = settings_file("mux2.vxf", "10", {"MUX_COMP,0,3,0,0,0,0,0,2": "MUX_COMP,0,3,1,0,0,1200000000,900000000,2",
                                             "MUX_RANGE,0,3,10": "MUX_RANGE,0,3,3",
                                             "MUX_AUTO_RANGE,0,3,1": "MUX_AUTO_RANGE,0,3,0"})
    rc, out, err = run("diff", mux, other)
    expect(rc == 1 and out == f"CH4 Comparator upper: 01.1000 \u03a9 ({mux}) / 01.2000 \u03a9 ({other})\n",
           f"two files: {rc} {out} {err}")
    vx6208 = settings_file("vx6208.vxf", "VX6208", {})
    rc, out, err = run("diff", mux, vx6208)
    expect(rc == 1 and out.splitlines()[0] == f"Model: VX6207-02 ({mux}) / VX6208 ({vx6208})", f"models: {rc} {out}")
    rc, out, err = run("diff", mux, mux)
    expect(rc == 0 and out == "", f"a file against itself: {rc} {out} {err}")

    # A file the loader refuses is named with its line; a usage error says so; both exit 2.
    bad = os.path.join(WORK, "bad.vxf")
    with open(bad, "w") as file:
        file.write("MODEL,8\nRANGE,5,1\n")
    rc, out, err = run("diff", mux, bad)
    expect(rc == 2 and "Incorrect format found in Line 2." in err and "line 2" in err and out == "",
           f"an unreadable file: {rc} {out} {err}")
    for args in (["diff"], ["diff", mux, other, bad]):
        rc, _, err = run(*args)
        expect(rc == 2, f"{args} is a usage error: {rc} {err}")


def case_time_ms():
    # With "Time (ms)" the time field carries milliseconds, in a text file and as a workbook time.
    config = write_config("ms.ini", "[SAVE]\nSaveTimeMs=1\n")
    path = os.path.join(WORK, "ms.csv")
    rc, _, err = run("capture", "--simulate=VX6207", "--config", config, "--interval", "0.1", "--count", "3",
                     "-o", path)
    expect(rc == 0, f"capture: {rc} {err}")
    rows = lines(path)
    expect(rows[0] == "Number,Date,Time,MeasValue,CompJudge,", f"header {rows[0]}")
    stamps = [row.split(",")[2] for row in rows[1:]]
    expect(all(re.fullmatch(r'"\d\d:\d\d:\d\d\.\d{3}"', s) for s in stamps), f"time fields {stamps}")
    expect(len(set(stamps)) == 3, f"readings 0.1 s apart have their own stamps: {stamps}")

    book = os.path.join(WORK, "ms.xlsx")
    rc, _, err = run("capture", "--simulate=VX6207", "--config", config, "--interval", "0.1", "--count", "3",
                     "--xlsx", book)
    expect(rc == 0, f"workbook capture: {rc} {err}")
    sheet = openpyxl.load_workbook(book).active
    times = [row[2] for row in sheet.iter_rows(min_row=2)]
    expect(len(times) == 3, f"workbook rows {len(times)}")
    for cell in times:
        expect(isinstance(cell.value, datetime.time), f"time cell {cell.value!r}")
        expect(cell.number_format == "hh:mm:ss.000", f"time format {cell.number_format}")
        micros = cell.value.microsecond
        expect(abs(micros - round(micros / 1000) * 1000) <= 2, f"whole milliseconds {cell.value}")
    expect(len({cell.value for cell in times}) == 3, f"distinct workbook times {[c.value for c in times]}")

    # Without it (the default), the time field stays whole seconds.
    path = os.path.join(WORK, "s.csv")
    rc, _, err = run("capture", "--simulate=VX6207", "--interval", "0", "--count", "1", "-o", path)
    expect(rc == 0 and re.fullmatch(r'1,"[-\d]+","\d\d:\d\d:\d\d",.*', lines(path)[1]), f"seconds: {lines(path)}")


if __name__ == "__main__":
    run_case(globals())
