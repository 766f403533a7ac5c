"""vx6207-cli report: a MUX run with failures and a gap, rendered by a real browser, and the refusals.
Usage: run_report_case.py CLI SIM CASE"""
import csv
import io
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from run_cli_case import CLI, SIM, WORK, expect, run, run_case

OPERATOR = "O'Brien <QA> & \"Co\""
LOT = "L<7>&"
BROWSER_SECONDS = 90
CHANNELS = "1,2,3,4,5,6"
LIMITS = [option for channel in range(1, 7) for option in ("--channel-limits", f"{channel}=0.9:1.1")]


def start_simulator(port="0"):
    """A 6-channel MUX scan whose channel 4 reads 1.8 ohm against 0.9 to 1.1: it fails every scan."""
    process = subprocess.Popen([SIM, "--tcp", port, "--model", "VX6207-02", "--no-front-cable", "--mux-channels",
                                CHANNELS, "--mux-select", "1", "--scan-mode", "AUTO", "--resistance", "1.0",
                                "--channel-resistance", "4=1.8", *LIMITS], stdout=subprocess.PIPE, text=True)
    match = re.match(r"listening on (\S+)", process.stdout.readline())
    expect(match is not None, "simulator start line")
    return process, match.group(1)


def stop(process):
    process.kill()
    process.wait(timeout=10)


def capture_with_gap(path, store):
    """Captures 12 scans into `path` and `store`; the instrument vanishes after three and comes back."""
    first, address = start_simulator()
    capture = subprocess.Popen([CLI, "capture", "--lan", address, "--model", "VX6207-02", "--interval", "0.1",
                                "--count", "12", "--reconnect", "60", "-o", path, "--store", store,
                                "--operator", OPERATOR, "--lot", LOT, "--part", "P&1"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    for _ in range(3):
        expect(capture.stdout.readline().startswith("#"), "a row before the loss")
    stop(first)
    while True:
        line = capture.stderr.readline()
        expect(line != "", "the capture says it is reconnecting")
        if line.startswith("Reconnecting"):
            break
    again, _ = start_simulator(address.rsplit(":", 1)[1])
    try:
        _, err = capture.communicate(timeout=120)
    finally:
        stop(again)
    expect(capture.returncode == 0 and "Gaps: 1 (" in err, f"capture with a gap: {capture.returncode} {err}")


def browser():
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    expect(False, "no chromium or chromium-browser on PATH (scripts/bootstrap installs it)")
    return ""


def render(html, output_option):
    """One headless browser run in a process group of its own with a fresh profile; the whole group
    is killed when it is done or out of time, so no browser process outlives the test."""
    profile = tempfile.mkdtemp(prefix="vx-chromium-", dir=WORK)
    command = [browser(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               f"--user-data-dir={profile}", "--window-size=1280,1800", "--no-pdf-header-footer",
               "--print-to-pdf-no-header", output_option, "file://" + html]
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        process.communicate(timeout=BROWSER_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        expect(False, f"the browser did not finish within {BROWSER_SECONDS} s: {command}")
    finally:
        try:
            os.killpg(process.pid, signal.SIGKILL)  # what the browser started and left running
        except ProcessLookupError:
            pass
        # A helper that left the group still names the profile on its command line.
        for pid in processes_naming(profile):
            os.kill(pid, signal.SIGKILL)
    expect(process.returncode == 0, f"the browser's status {process.returncode}: {command}")
    expect(wait_for(lambda: not processes_naming(profile)), f"browser processes left behind: {command}")
    return time.monotonic() - started


def processes_naming(text):
    """The ids of the running processes whose command line holds `text`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                if text.encode() in file.read():
                    found.append(int(entry))
        except OSError:
            pass  # it ended while we looked
    return found


def wait_for(condition, seconds=10):
    """Polls until the condition holds (a killed process takes a moment to go) or the time is up."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def tidy(html):
    """No error: with -errors tidy prints errors only; its status 1 says it also saw warnings."""
    result = subprocess.run(["tidy", "-errors", "-quiet", html], capture_output=True, text=True, timeout=60)
    expect(result.returncode in (0, 1) and result.stderr.strip() == "",
           f"tidy on {html}: {result.returncode} {result.stderr}")


def pdf_pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
    match = re.search(r"^Pages:\s+(\d+)", info, re.M)
    expect(match is not None, f"pdfinfo {pdf}: {info}")
    return int(match.group(1))


def pdf_text(pdf):
    return subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60).stdout


def case_report_in_a_browser():
    path, store = os.path.join(WORK, "scan.csv"), os.path.join(WORK, "station.sqlite")
    capture_with_gap(path, store)
    rc, out, err = run("db", "runs", "--store", store, "--csv")
    uuid = list(csv.reader(io.StringIO(out)))[1][0]
    reports = {}
    for name, source in (("stored", ["--run-id", uuid[:8], "--store", store]), ("file", [path]),
                         ("lot", ["--lot", LOT, "--store", store])):
        reports[name] = os.path.join(WORK, f"{name}.html")
        rc, _, err = run("report", *source, "-o", reports[name])
        expect(rc == 0 and os.path.getsize(reports[name]) > 0, f"report {name}: {rc} {err}")
        tidy(reports[name])
        with open(reports[name], encoding="utf-8") as file:
            html = file.read()
        expect("<script" not in html and "href=" not in html and "src=" not in html, f"{name}: nothing fetched")
        expect(html.count("<svg") == 2 and "Link lost at" in html, f"{name}: two charts of CH4, the gap")
    with open(reports["stored"], encoding="utf-8") as file:
        html = file.read()
    expect("O&#39;Brien &lt;QA&gt; &amp; &quot;Co&quot;" in html and "L&lt;7&gt;&amp;" in html, "escaped texts")
    png, pdf = os.path.join(WORK, "stored.png"), os.path.join(WORK, "stored.pdf")
    cold = render(reports["stored"], f"--screenshot={png}")
    warm = render(reports["stored"], f"--print-to-pdf={pdf}")
    expect(os.path.getsize(png) > 10000, "the screenshot")
    pages = pdf_pages(pdf)
    text = pdf_text(pdf)
    # The header row of the channel table on one page with its six rows, one chart block after it.
    expect(1 <= pages <= 3, f"pages: {pages}")
    for wanted in ("Run report", "CH1", "CH4", "CH6", "FAIL", OPERATOR, LOT, "P&1", "Link lost at",
                   "No alarms are stored with this run."):
        expect(wanted in text, f"{wanted!r} in the printed report: {text}")
    expect(re.search(r"CH4\s+FAIL\s+12\s+0\s+12\s+0\.00", text) is not None, f"CH4's row: {text}")
    keep = os.environ.get("VX_REPORT_KEEP")
    if keep:
        for made in (png, pdf, *reports.values()):
            shutil.copy(made, keep)
    print(f"browser seconds: cold {cold:.2f} warm {warm:.2f}; pages {pages}")


def case_report_refusals():
    path, store = os.path.join(WORK, "front.csv"), os.path.join(WORK, "front.sqlite")
    rc, _, err = run("capture", "--simulate=VX6207", "--interval", "0", "--count", "3", "-o", path, "--store", store,
                     "--lot", "L1")
    expect(rc == 0, f"capture: {rc} {err}")
    out = os.path.join(WORK, "report.html")
    for args, status, message in (
            ([os.path.join(WORK, "missing.csv")], 1, "no such file or folder"),
            ([path, "--run", "2"], 1, "holds 1 run(s); there is no run 2."),
            (["--run-id", "00000000", "--store", store], 1, "There is no run 00000000 in the store."),
            (["--lot", "L9", "--store", store], 1, "There is no run of lot L9 in the store."),
            (["--lot", "L1", "--store", os.path.join(WORK, "none.sqlite")], 1, "There is no results store at"),
            ([], 2, "Give one of FILE, --run-id or --lot."),
            ([path, "--lot", "L1", "--store", store], 2, "excludes"),
            ([path, "-o", path], 2, ""),
            ([path, "-o", os.path.join(WORK, "no-such-folder", "r.html")], 1, "Failed to save data.")):
        command = ["report", *args] if "-o" in args else ["report", *args, "-o", out]
        rc, _, err = run(*command)
        expect(rc == status and message in err, f"{args}: {rc} {err}")
    expect(not os.path.exists(out), "no report of a refused source")
    with open(path, "rb") as file:
        expect(file.read().startswith(b"Number,"), "the result file given as the output is untouched")
    rc, _, err = run("report", "--lot", "L1", "--store", store, "-o", out)
    expect(rc == 0 and os.path.exists(out), f"a lot of one run: {rc} {err}")


if __name__ == "__main__":
    run_case(globals())
