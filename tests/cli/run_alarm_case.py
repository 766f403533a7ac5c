"""vx6207-cli capture alarms against the simulator: each kind raised by the reading that makes it
true and not by a sequence just short of it, told on stderr, kept in the store, listed by "db show"
and the report; --stop-on-alarm (or StopOnAlarm=1) stops the run, rows kept, with status 3.
Usage: run_alarm_case.py CLI SIM CASE"""
import os
import re
import sqlite3

from run_cli_case import WORK, Simulator, expect, lines, run, run_case

STEADY = [1.001, 1.0] * 8  # a process that breaks no run rule

# kind, its options, a sequence that raises it at its last reading, one just short of it, the text.
KINDS = [
    ("consecutive-fail", ["--alarm-consecutive-fail", "3"], [1.0, 1.5, 1.5, 1.5], [1.5, 1.5, 1.0, 1.5, 1.5],
     "FRONT 3 consecutive FAIL"),
    ("yield", ["--alarm-yield-scans", "4", "--alarm-yield-percent", "75"], [1.0, 1.0, 1.5, 1.5],
     [1.0, 1.0, 1.0, 1.5], "FRONT yield 50.0 % over the last 4 scans"),
    ("run-rule", ["--alarm-run-rules"], STEADY + [1.01], STEADY + [1.002], "FRONT run rule 1 broken"),
    ("cpk", ["--alarm-cpk-below", "1.33", "--alarm-cpk-after", "4"], [1.0, 1.05, 1.0, 1.05], [1.0, 1.05, 1.0],
     "FRONT Cpk 0.56 below 1.33 after 4 readings"),
]


def query(store, sql, *args):
    with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as db:
        return db.execute(sql, args).fetchall()


def capture(readings, store, name, *options, count=None, sim_options=()):
    """A front-terminal capture whose readings are `readings` in turn (the last repeats)."""
    path = os.path.join(WORK, f"{name}.csv")
    sequence = "0=" + ",".join(f"{value:g}" for value in readings)
    with Simulator("--model", "VX6207", "--channel-limits", "0=0.9:1.1", "--channel-readings", sequence,
                   *sim_options) as sim:
        rc, out, err = run("capture", "--lan", sim.address, "--model", "VX6207", "--interval", "0", "--count",
                           str(count or len(readings)), "-o", path, "--store", store, *options)
    return rc, err, path


def newest_run(store):
    return query(store, "SELECT id, uuid, ended, cause FROM run ORDER BY id DESC LIMIT 1")[0]


def case_alarm_kinds():
    store = os.path.join(WORK, "kinds.sqlite")
    for kind, options, raising, short, text in KINDS:
        rc, err, path = capture(raising, store, kind, *options)
        expect(rc == 0 and err.count("ALARM: ") == 1 and f"ALARM: {text}\n" in err, f"{kind} raised: {rc} {err}")
        expect(len(lines(path)) == len(raising) + 1, f"{kind}: every row recorded")
        run_id, uuid, ended, _ = newest_run(store)
        stored = query(store, "SELECT row_number, channel, name, kind, text FROM alarm WHERE run_id = ?", run_id)
        expect(ended == 1 and stored == [(len(raising), 0, "FRONT", kind, text)], f"{kind} stored: {stored}")
        rc, out, err = run("db", "show", uuid, "--store", store)
        expect(rc == 0 and "Alarms:       1\n" in out and re.search(rf"  #{len(raising)} +\S+ \S+  {re.escape(text)}\n",
                                                                  out), f"{kind} db show: {rc} {out} {err}")
        report = os.path.join(WORK, f"{kind}.html")
        rc, _, err = run("report", "--run-id", uuid, "--store", store, "-o", report)
        with open(report, encoding="utf-8") as file:
            html = file.read()
        rule = text.removeprefix("FRONT ")
        expect(rc == 0 and f"<td>{len(raising)}</td><td>FRONT</td><td>{rule}</td>" in html, f"{kind} report: {err}")

        rc, err, _ = capture(short, store, kind + "-short", *options)
        expect(rc == 0 and "ALARM" not in err, f"{kind} just short of it: {rc} {err}")
        run_id, uuid, _, _ = newest_run(store)
        expect(query(store, "SELECT count(*) FROM alarm WHERE run_id = ?", run_id) == [(0,)], f"{kind}: none stored")
        rc, out, _ = run("db", "show", uuid, "--store", store)
        expect("Alarms:       none\n" in out, f"{kind} db show without alarms: {out}")


def case_alarm_stop():
    # The run stops at the alarm: rows kept in file and store alike, the end stopped with the alarm
    # as its cause, status 3; from the option or from the configuration.
    store = os.path.join(WORK, "stop.sqlite")
    config = os.path.join(WORK, "alarm.ini")
    with open(config, "w") as file:
        file.write("[ALARM]\nConsecutiveFail=3\nStopOnAlarm=1\nCpkAfter=1\n")
    text = "FRONT 3 consecutive FAIL"
    for how in (["--alarm-consecutive-fail", "3", "--stop-on-alarm"], ["--config", config]):
        rc, err, path = capture([1.0, 1.5], store, "stop", *how, count=500)
        kept = len(lines(path)) - 1
        expect(rc == 3 and f"ALARM: {text}\n" in err and f"Stopped by the alarm: {text}" in err
               and 4 <= kept < 500 and f"{kept} row(s) recorded in {path}." in err, f"{how}: {rc} {kept} {err}")
        run_id, uuid, ended, cause = newest_run(store)
        expect(ended == 2 and cause == text, f"{how}: the run's end {ended} {cause}")
        expect(query(store, "SELECT count(*) FROM row WHERE run_id = ?", run_id) == [(kept,)], f"{how}: rows stored")
        rc, out, _ = run("db", "show", uuid, "--store", store)
        expect(f"stopped at " in out and out.count(text) == 2, f"{how}: db show {out}")
        os.remove(path)
    # A bad value is named and its default used; the configuration's alarms stay off otherwise.
    expect("Configuration: CpkAfter=1 is not one of its choices; 30 is used." in err, f"bad CpkAfter: {err}")
    rc, err, _ = capture([1.5], store, "off", count=5)
    expect(rc == 0 and "ALARM" not in err, f"no alarm without settings: {rc} {err}")


def case_alarm_scan_channel():
    # A MUX channel is named as the statistics name it; the other channels of the scan go on.
    store = os.path.join(WORK, "scan.sqlite")
    path = os.path.join(WORK, "scan.csv")
    with Simulator("--model", "VX6207-02", "--no-front-cable", "--mux-channels", "1,2", "--mux-select", "1",
                   "--scan-mode", "AUTO", "--channel-limits", "1=0.9:1.1", "--channel-limits", "2=0.9:1.1",
                   "--channel-readings", "1=1.0", "--channel-readings", "2=1.5") as sim:
        rc, _, err = run("capture", "--lan", sim.address, "--model", "VX6207-02", "--interval", "0", "--count", "3",
                         "-o", path, "--store", store, "--alarm-consecutive-fail", "2")
    expect(rc == 0 and re.findall(r"ALARM: .*", err) == ["ALARM: CH2 2 consecutive FAIL"], f"scan: {rc} {err}")
    expect(query(store, "SELECT row_number, channel, name FROM alarm") == [(2, 2, "CH2")], "the scan's alarm stored")


if __name__ == "__main__":
    run_case(globals())
