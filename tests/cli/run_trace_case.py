"""vx6207-cli cases that trace a run: millisecond time stamps, the conditions left beside the result file,
and the comparison of settings. Usage: run_trace_case.py CLI SIM CASE"""
import configparser
import datetime
import glob
import os
import re
import subprocess

import openpyxl

from run_cli_case import CLI, WORK, Simulator, expect, lines, run, run_case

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
        expect("The MUX settings were not compared" not in err, f"a model without the MUX: {err}")
    # The instrument reports the list of the terminals it uses: the other page is named as not compared.
    mux_only = settings_file("mux-only.vxf", "10", {"MUX_RANGE,0,3,10": "MUX_RANGE,0,3,3",
                                                    "MUX_AUTO_RANGE,0,3,1": "MUX_AUTO_RANGE,0,3,0"})
    with Simulator("--model", "VX6207-02") as sim:
        rc, out, err = run("diff", mux_only, "--lan", sim.address)
        expect(rc in (0, 1) and "The MUX settings were not compared: the instrument has the front terminals "
               "selected" in err, f"the MUX page not compared: {rc} {out} {err}")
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


def setup_files(result):
    """The conditions kept beside a result file, as (settings files, run descriptions)."""
    stem = os.path.splitext(result)[0]
    found = sorted(glob.glob(glob.escape(stem) + ".setup-*"))
    for path in found:
        expect(re.fullmatch(r"\.setup-\d{8}-\d{6}(-\d+)?\.(vxf|ini)", path[len(stem):]), f"setup file name {path}")
    return [p for p in found if p.endswith(".vxf")], [p for p in found if p.endswith(".ini")]


def case_setup():
    rich = settings_file("setup-rich.vxf", "8", RICH_FRONT)
    with Simulator("--model", "VX6207", "--serial", "654321") as sim:
        rc, _, err = run("write-settings", rich, "--lan", sim.address, "--model", "8")
        expect(rc == 0, f"write-settings: {rc} {err}")
        result = os.path.join(WORK, "run.csv")
        rc, _, err = run("capture", "--lan", sim.address, "--model", "8", "--interval", "0", "--count", "2",
                         "-o", result)
        expect(rc == 0 and "Capturing settings from VX6207...." in err, f"capture: {rc} {err}")
        vxf, ini = setup_files(result)
        expect(len(vxf) == 1 and len(ini) == 1 and vxf[0][:-4] == ini[0][:-4], f"one snapshot: {vxf} {ini}")
        # The conditions read are the file sent, item by item, and load as any settings file.
        rc, out, err = run("diff", rich, vxf[0])
        expect(rc == 0 and out == "", f"the snapshot holds the conditions sent: {rc} {out} {err}")
        rc, _, err = run("resave", vxf[0], "-o", os.path.join(WORK, "resaved.vxf"), "--model", "8")
        expect(rc == 0, f"resave of the snapshot: {rc} {err}")
        expect(open(ini[0], "rb").read().endswith(b"\r\n"), "the description has CR LF lines")
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(ini[0], encoding="utf-8")
        described = dict(parser["RUN"])
        host, port = sim.address.split(":")
        expected = {"Model": "VX6207", "Serial": "654321", "Interface": "LAN", "Address": host, "Port": port,
                    "Result": "run.csv", "Method": "Interval", "Interval": "0.0", "Count": "2", "Channel": "FRONT",
                    "SaveTime": "1", "SaveTimeMs": "0", "Separator": "0", "Decimal": "0"}
        expect(all(described.get(k) == v for k, v in expected.items()), f"[RUN] {described}")
        expect(described["Idn"].startswith("ZORVI,VX6207,654321,"), f"Idn {described['Idn']}")
        expect(re.fullmatch(r"vx6207-cli \d+\.\d+\.\d+", described["Program"]), f"Program {described['Program']}")
        start = datetime.datetime.fromisoformat(described["Start"])
        expect(start.utcoffset() is not None and ini[0].endswith(start.strftime(".setup-%Y%m%d-%H%M%S.ini")),
               f"Start {described['Start']} names the files {ini[0]}")

        # The start is local time with its offset, whatever the zone (west of Greenwich: negative).
        zoned = os.path.join(WORK, "zoned.csv")
        result_zoned = subprocess.run([CLI, "capture", "--lan", sim.address, "--model", "8", "--interval", "0",
                                       "--count", "1", "-o", zoned], capture_output=True, text=True, timeout=120,
                                      env={**os.environ, "TZ": "XYZ+3:30"})
        expect(result_zoned.returncode == 0, f"zoned capture: {result_zoned.stderr}")
        zoned_ini = setup_files(zoned)[1][0]
        zoned_parser = configparser.ConfigParser(interpolation=None)
        zoned_parser.read(zoned_ini, encoding="utf-8")
        zoned_start = zoned_parser["RUN"]["Start"]
        expect(zoned_start.endswith("-03:30") and zoned_ini.endswith(
            datetime.datetime.fromisoformat(zoned_start).strftime(".setup-%Y%m%d-%H%M%S.ini")),
            f"zoned start {zoned_start} {zoned_ini}")

        # A workbook gets its own snapshot beside it, even in the same second as the text file's;
        # --no-setup keeps none.
        book = os.path.join(WORK, "run.xlsx")
        rc, _, err = run("capture", "--lan", sim.address, "--model", "8", "--interval", "0", "--count", "1",
                         "--xlsx", book)
        expect(rc == 0 and len(setup_files(book)[1]) == 2 and setup_files(result)[0][0] == vxf[0],
               f"workbook snapshot: {rc} {err}")
        plain = os.path.join(WORK, "plain.csv")
        rc, _, err = run("capture", "--lan", sim.address, "--model", "8", "--interval", "0", "--count", "1",
                         "--no-setup", "-o", plain)
        expect(rc == 0 and setup_files(plain) == ([], []) and "Capturing settings" not in err,
               f"--no-setup: {rc} {err}")

        # Conditions that cannot be written stop the Start: no rows, no result file.
        lost = os.path.join(WORK, "no-such-folder", "run.csv")
        rc, _, err = run("capture", "--lan", sim.address, "--model", "8", "--interval", "0", "--count", "1",
                         "-o", lost)
        expect(rc == 1 and "Failed to save data.\n" in err and "no such file or folder" in err
               and not os.path.exists(os.path.dirname(lost)),
               f"unwritable conditions: {rc} {err}")

    # A comparator preset measures in a fixed range, as the comparator is refused under auto range:
    # the conditions kept are those the settings pages accept.
    with Simulator("--model", "VX6207", "--channel-limits", "0=0.5:1.5") as sim:
        panel = os.path.join(WORK, "panel.csv")
        rc, _, err = run("capture", "--lan", sim.address, "--model", "8", "--interval", "0", "--count", "1",
                         "-o", panel)
        kept = setup_files(panel)[0]
        expect(rc == 0 and len(kept) == 1 and b"\r\nAUTO_RANGE,0\r\n" in open(kept[0], "rb").read()
               and b"\r\nCOMP,1,0,1500000000,500000000\r\n" in open(kept[0], "rb").read(), f"panel state: {rc} {err}")

    # Conditions that cannot be read stop the Start too, before a result file exists.
    with Simulator("--model", "VX6207", "--drop-reply", ":SAMPle:RATE?") as sim:
        unread = os.path.join(WORK, "unread.csv")
        rc, _, err = run("capture", "--lan", sim.address, "--model", "8", "--interval", "0", "--count", "1",
                         "-o", unread)
        expect(rc == 1 and "Failed to load settings." in err and "Failed to start" not in err, f"unread: {rc} {err}")
        expect(not os.path.exists(unread) and setup_files(unread) == ([], []), "nothing recorded when unread")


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
