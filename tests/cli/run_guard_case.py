"""vx6207-cli cases of inputs that must not pass for something else: settings files cut short, files
that are no configuration, journals that cannot be read whole, outputs that are inputs.
Usage: run_guard_case.py CLI SIM CASE"""
import os
import signal
import subprocess
import time

from run_cli_case import CLI, WORK, Simulator, expect, lines, run, run_case


def sent_after_marker(sim, transcript):
    """What the simulator received, once a marker sent last has arrived (so nothing is still on its way)."""
    rc, _, err = run("send", "--lan", sim.address, "--no-reply", "MARKER")
    expect(rc == 0, f"marker: {rc} {err}")
    deadline = time.time() + 10
    while time.time() < deadline and b"MARKER" not in open(transcript, "rb").read():
        time.sleep(0.02)
    return open(transcript, "rb").read()


def case_settings_whole():
    # A settings file cut at a line boundary, or with a line that is not KEY,values, is refused
    # with the line named, and nothing is sent; diff does not call it the same.
    whole = os.path.join(WORK, "whole.vxf")
    rc, _, err = run("defaults", "--model", "VX6207", "-o", whole)
    expect(rc == 0, f"defaults: {rc} {err}")
    text = open(whole, "rb").read().split(b"\r\n")
    files = {
        "cut.vxf": (b"\r\n".join(text[:100]) + b"\r\n", 'the file is incomplete: it has no "'),
        "stray.vxf": (b"\r\n".join(text[:5] + [b"SPEED3"] + text[5:]), "line 6: not a KEY,values line"),
    }
    transcript = os.path.join(WORK, "sent.txt")
    with Simulator("--model", "VX6207", "--transcript", transcript) as sim:
        for name, (content, cause) in files.items():
            path = os.path.join(WORK, name)
            open(path, "wb").write(content)
            rc, out, err = run("write-settings", path, "--model", "VX6207", "--lan", sim.address)
            expect(rc == 1 and f"Failed to load settings.\n{path}: {cause}" in err, f"write-settings {name}: {rc} {err}")
            rc, out, err = run("diff", whole, path)
            expect(rc == 2 and cause in err and "The settings are the same." not in err, f"diff {name}: {rc} {err}")
            rc, _, err = run("resave", path, "-o", os.path.join(WORK, "resaved.vxf"), "--model", "VX6207")
            expect(rc == 1 and cause in err, f"resave {name}: {rc} {err}")
        expect(sent_after_marker(sim, transcript) == b"MARKER\n", "nothing but the marker was sent")
    rc, _, err = run("diff", whole, whole)
    expect(rc == 0 and "The settings are the same." in err, f"a whole file: {rc} {err}")


def case_config_layout():
    # Anything but a configuration in the ini layout is a usage error, never silently the defaults.
    settings = os.path.join(WORK, "settings.vxf")
    rc, _, err = run("defaults", "--model", "VX6207", "-o", settings)
    expect(rc == 0, f"defaults: {rc} {err}")
    others = {"settings": settings}
    for name, content in (("csv", b"Number,Date,Time,MeasValue\r\n1,2026/12/13,10:00:00,1.0E+00\r\n"),
                          ("line", b"just one line of text\n"), ("random", bytes((i * 37 + 11) % 255 + 1 for i in range(600)))):
        others[name] = os.path.join(WORK, name + ".ini")
        open(others[name], "wb").write(content)
    for name, path in others.items():
        rc, _, err = run("capture", "--simulate=VX6207", "--config", path, "--count", "1", "-o",
                         os.path.join(WORK, "unused.csv"))
        expect(rc == 2 and "not a configuration file" in err and not os.path.exists(os.path.join(WORK, "unused.csv")),
               f"--config {name}: {rc} {err}")


def case_journal_kept():
    # A journal whose first line is not a journal's is kept aside and said, by recover and by
    # the next capture into the workbook; recover then fails.
    book = os.path.join(WORK, "book.xlsx")
    journal = book + ".journal"
    content = b"VX6207App workbook journal 0\tzz\n" + b"".join(b"R\t\t%d.5\n" % i for i in range(526))
    open(journal, "wb").write(content)
    rc, _, err = run("recover", book)
    expect(rc == 1 and f"The journal {journal} cannot be read whole; it is kept as {journal}.unreadable" in err,
           f"recover: {rc} {err}")
    expect(open(journal + ".unreadable", "rb").read() == content and not os.path.exists(journal), "kept as it was")
    open(journal, "wb").write(content)
    rc, _, err = run("capture", "--simulate=VX6207", "--interval", "0", "--count", "2", "--no-setup", "--xlsx", book)
    expect(rc == 0 and f"it is kept as {journal}.unreadable-2" in err, f"capture: {rc} {err}")
    expect(open(journal + ".unreadable-2", "rb").read() == content, "the second kept as it was")


def case_output_is_input():
    # An output that is an input (the same file, or the same through a link) is a usage error and
    # leaves the file as it was.
    result = os.path.join(WORK, "s.csv")
    rc, _, err = run("capture", "--simulate=VX6207", "--interval", "0", "--count", "2", "--no-setup", "-o", result)
    expect(rc == 0, f"first capture: {rc} {err}")
    book = os.path.join(WORK, "t.xlsx")
    rc, _, err = run("capture", "--simulate=VX6207", "--interval", "0", "--count", "2", "--no-setup", "--xlsx", book)
    expect(rc == 0, f"workbook capture: {rc} {err}")
    os.symlink(result, os.path.join(WORK, "soft.csv"))
    os.link(result, os.path.join(WORK, "hard.csv"))
    os.symlink(book, os.path.join(WORK, "soft.xlsx"))
    before = {path: open(path, "rb").read() for path in (result, book)}
    for summary in (result, os.path.join(WORK, "soft.csv"), os.path.join(WORK, "hard.csv"),
                    os.path.join(WORK, ".", "s.csv")):
        rc, _, err = run("capture", "--simulate=VX6207", "--interval", "0", "--count", "1", "--no-setup", "-o", result,
                         "--summary", summary)
        expect(rc == 2 and f"--summary {summary} is " in err, f"capture --summary {summary}: {rc} {err}")
    rc, _, err = run("capture", "--simulate=VX6207", "--count", "1", "--no-setup", "--xlsx", book, "--summary",
                     os.path.join(WORK, "soft.xlsx"))
    expect(rc == 2, f"capture --summary of the workbook: {rc} {err}")
    for csv in (book, os.path.join(WORK, "soft.xlsx")):
        rc, _, err = run("summary", book, "--csv", csv)
        expect(rc == 2 and "--csv " in err, f"summary --csv {csv}: {rc} {err}")
    for path, content in before.items():
        expect(open(path, "rb").read() == content, f"{path} left as it was")
    rc, _, err = run("summary", book, "--csv", os.path.join(WORK, "t-summary.csv"))
    expect(rc == 0 and lines(os.path.join(WORK, "t-summary.csv"))[0].startswith("Channel"), f"summary: {rc} {err}")


def case_mux_yield_without_channel_judgement():
    # A MUX scan recorded without the "MUX Judgment" column (the default): the capture and the
    # file give the same yields, from the comparator judgement the file holds.
    limits = [option for channel in range(1, 7) for option in ("--channel-limits", f"{channel}=0.9:1.1")]
    with Simulator("--model", "VX6207-02", "--no-front-cable", "--mux-channels", "1,2,3,4,5,6", "--mux-select", "1",
                   "--scan-mode", "AUTO", "--resistance", "1.0", "--channel-resistance", "4=1.8", *limits) as sim:
        for target in (["-o", os.path.join(WORK, "plain.csv")], ["--xlsx", os.path.join(WORK, "plain.xlsx")]):
            live = os.path.join(WORK, "live-summary.csv")
            rc, _, err = run("capture", "--lan", sim.address, "--model", "VX6207-02", "--interval", "0", "--count", "3",
                             "--no-setup", *target, "--summary", live)
            expect(rc == 0, f"capture {target}: {rc} {err}")
            header = lines(target[1])[0] if target[0] == "-o" else ""
            expect("MUX Judgment" not in header, f"no channel judgement column: {header}")
            from_file = os.path.join(WORK, "file-summary.csv")
            rc, out, err = run("summary", target[1], "--csv", from_file)
            expect(rc == 0, f"summary {target}: {rc} {err}")
            rows = {row.split(",")[0]: row.split(",") for row in lines(from_file)[1:]}
            expect(rows["CH4"][2:4] == ["0", "3"] and rows["CH4"][7] == "0.00", f"CH4 fails: {rows['CH4']}")
            expect(rows["CH1"][2:4] == ["3", "0"] and rows["CH1"][7] == "100.00", f"CH1 passes: {rows['CH1']}")
            expect(open(live, "rb").read() == open(from_file, "rb").read(), f"live and file agree for {target}")


def case_capture_to_standard_output():
    # -o - streams the rows on standard output, everything else on standard error; a reader that
    # closes the pipe ends the capture cleanly with the rows it was handed counted.
    for target in ("-", "/dev/stdout"):
        process = subprocess.run([CLI, "capture", "--simulate=VX6207", "--interval", "0", "--count", "3", "-o", target],
                                 capture_output=True, cwd=WORK, timeout=120)
        out, err = process.stdout.decode(), process.stderr.decode()
        rows = out.split("\r\n")
        expect(process.returncode == 0 and rows[0].startswith("Number,") and len(rows) == 5 and rows[4] == "",
               f"-o {target}: {process.returncode} {out!r} {err}")
        expect("#3 " in err and "3 row(s) handed on to standard output." in err and "#" not in out, f"echo: {err}")
        expect(not os.path.exists(os.path.join(WORK, "-")), "no file named -")
    process = subprocess.Popen([CLI, "capture", "--simulate=VX6207", "--interval", "0", "--count", "100000", "-o", "-"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=WORK)
    taken = [process.stdout.readline() for _ in range(4)]
    process.stdout.close()
    _, err = process.communicate(timeout=120)
    err = err.decode()
    echoed = sum(1 for line in err.splitlines() if line.startswith("#"))
    expect(process.returncode == 0 and all(line.endswith(b"\r\n") for line in taken)
           and f"{echoed} row(s) handed on to standard output before its reader closed it." in err
           and "Failed" not in err and echoed >= 3, f"closed pipe: {process.returncode} {err}")


def case_messages():
    # Each message says what happened, where the operator looks for it.
    rc, out, err = run("capture", "--simulate=VX6207-02", "--count", "1", "--interval", "0",
                       "-o", os.path.join(WORK, "m.csv"))
    expect(rc == 0 and "Capturing settings from VX6207-02...." in err, f"setup read: {rc} {err}")
    rc, out, err = run("selfcheck", "--simulate=VX6207", "--yes")
    expect(rc == 0 and "Execute self-check?" not in err + out, f"selfcheck --yes: {rc} {out} {err}")
    rc, _, err = run("frobnicate")
    expect(rc == 2 and "Unknown subcommand: frobnicate" in err and "A subcommand is required" not in err,
           f"unknown subcommand: {rc} {err}")
    rc, _, err = run("capture", "--simulate=VX6207", "--count", "0", "-o", os.path.join(WORK, "m.csv"))
    expect(rc == 2 and "--count" in err and "e+308" not in err and err.count("range") == 1, f"--count 0: {rc} {err}")
    rc, _, err = run("capture", "--lan", "127.0.0.1:1", "-o", os.path.join(WORK, "m.csv"))
    expect(rc == 1 and "No response." in err and "give --model" not in err, f"nothing answers: {rc} {err}")



def case_causes_named():
    # A start or a read that fails names, under its message, the request that got no reply or the
    # item of the conditions read that cannot be used; nothing is written then.
    late = os.path.join(WORK, "late.csv")
    with Simulator("--model", "VX6207-02", "--mux-select", "1", "--scan-mode", "AUTO", "--mux-channels",
                   "1,2,3,4", "--delay-reply", "CH:STATe? 3", "--delay-ms", "2500") as sim:
        rc, _, err = run("capture", "--lan", sim.address, "--model", "VX6207-02", "--count", "1", "--interval", "0",
                         "-o", late)
    expect(rc == 1 and "Failed to start measurement.\nNo reply to \"CH:STATe? 3\" came in time." in err,
           f"late reply at start: {rc} {err}")
    invalid = os.path.join(WORK, "invalid.vxf")
    with Simulator("--model", "VX6207-02") as sim:
        for line in ("RES:RANG:AUTO OFF", ":CALC:LIM:STAT ON", ":CALC:TCON:DELT:STAT ON"):
            rc, _, err = run("send", "--lan", sim.address, "--no-reply", line)
            expect(rc == 0, f"send {line}: {rc} {err}")
        rc, _, err = run("read-settings", "--lan", sim.address, "--model", "VX6207-02", "-o", invalid)
    expect(rc == 1 and "Failed to load settings.\n" in err
           and "front terminals: Comparator and Delta T are both on." in err and not os.path.exists(invalid),
           f"conditions that cannot be used: {rc} {err}")



def case_interrupt_during_setup():
    # Ctrl-C while the conditions are still being read ends the capture with its reason and leaves no
    # empty result file.
    result = os.path.join(WORK, "interrupted.csv")
    with Simulator("--model", "VX6207", "--latency-ms", "100") as sim:
        capture = subprocess.Popen([CLI, "capture", "--lan", sim.address, "--model", "VX6207", "--interval", "0.5",
                                    "--count", "100", "-o", result], stderr=subprocess.PIPE, text=True)
        first = capture.stderr.readline()
        expect(first.startswith("Capturing settings from VX6207"), f"setup read under way: {first!r}")
        capture.send_signal(signal.SIGINT)
        _, err = capture.communicate(timeout=60)
    expect(capture.returncode == 1 and "Stopped by the operator before the first reading." in err,
           f"interrupted during the setup read: {capture.returncode} {err}")
    expect(not os.path.exists(result), "no empty result file is left")



def case_faults_never_recorded():
    # The faults of a line between the program and the meter (a reply doubled, a stray reading after a
    # reply, a reply that comes late), in a MUX scan of six channels that each read a different
    # resistance: no value is ever recorded in another channel's place, the stray reading never
    # becomes a row, and a run that ends says so.
    channels = {n: float(n) for n in range(1, 7)}
    base = ["--model", "VX6207-02", "--no-front-cable", "--mux-select", "1", "--scan-mode", "AUTO",
            "--mux-channels", "1,2,3,4,5,6"]
    for n, ohms in channels.items():
        base += ["--channel-resistance", f"{n}={ohms}", "--channel-limits", f"{n}={ohms - 0.1}:{ohms + 0.1}"]
    stray = "9.00000E+00,IN,PASS"
    faults = [
        ["--double-reply", ":FETCH? LIMJdge,3", "--double-ms", "20"],
        ["--double-reply", ":FETCH? LIMJdge,3", "--double-nth", "2", "--double-ms", "40", "--stray-text", stray],
        ["--double-reply", ":READ?", "--double-nth", "2", "--double-ms", "10", "--stray-text", stray],
        ["--double-reply", "CH:STATe? 3", "--double-ms", "30", "--stray-text", "ON"],
        ["--delay-reply", ":FETCH? LIMJdge,4", "--delay-nth", "2", "--delay-ms", "1500"],
    ]
    for fault in faults:
        result = os.path.join(WORK, "faults.csv")
        if os.path.exists(result):
            os.remove(result)
        with Simulator(*base, *fault) as sim:
            rc, _, err = run("capture", "--lan", sim.address, "--model", "VX6207-02", "--interval", "0",
                             "--count", "6", "--no-setup", "-o", result)
        rows = lines(result)[1:] if os.path.exists(result) else []
        expect(rc in (0, 1) and (rc == 0) == (len(rows) == 6), f"{fault}: {rc} {len(rows)} rows {err}")
        for row in rows:
            fields = row.split(",")
            for n, ohms in channels.items():
                value, judgement = fields[2 + 2 * n], fields[3 + 2 * n]
                try:
                    number = float(value)
                except ValueError:
                    continue  # a channel recorded as not measured
                expect(abs(number - ohms) < 0.01 and judgement == "IN", f"{fault}: CH{n} holds {value},{judgement}")


if __name__ == "__main__":
    run_case(globals())
