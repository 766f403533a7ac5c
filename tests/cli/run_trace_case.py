"""vx6207-cli cases that trace a run: millisecond time stamps, the conditions left beside the result file,
and the comparison of settings. Usage: run_trace_case.py CLI SIM CASE"""
import datetime
import os
import re

import openpyxl

from run_cli_case import WORK, expect, lines, run, run_case


def write_config(name, text):
    path = os.path.join(WORK, name)
    with open(path, "wb") as file:
        file.write(text.replace("\n", "\r\n").encode())
    return path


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
