"""vx6207-cli captures that feed the station's results store: serials read in key mode, the store
chosen or switched off, refused, shared, and killed. Usage: run_store_case.py CLI SIM CASE"""
import os
import random
import re
import sqlite3
import subprocess

from run_cli_case import CLI, WORK, expect, lines, recorded_values, run, run_case


def query(store, sql, *args):
    with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as db:
        return db.execute(sql, args).fetchall()


def last_run_rows(store):
    """(number, serial, retest, value text) of the newest run's rows."""
    return query(store, "SELECT number, serial, retest, "
                        "(SELECT value_text FROM reading WHERE row_id = row.id ORDER BY channel LIMIT 1) "
                        "FROM row WHERE run_id = (SELECT MAX(id) FROM run) ORDER BY row.id")


def case_store_key_serials():
    # Each line read is the part's serial; an empty line captures without one, a repeat in the lot
    # is counted as a retest, and a line that cannot be a serial captures nothing.
    store = os.path.join(WORK, "key.sqlite")
    path = os.path.join(WORK, "key.csv")
    rc, out, err = run("capture", "--simulate=VX6207", "--method", "key", "-o", path, "--store", store,
                       "--operator", "Ann", "--lot", "L1", "--part", "HX-100",
                       stdin="SN-1\n\nSN-1\n" + "X" * 65 + "\nbad\ttab\nSN-2\r\nq\n")
    expect(rc == 0 and err.count("A serial number has at most 64 characters") == 2, f"key capture: {rc} {err}")
    rows = last_run_rows(store)
    expect([(n, s, r) for n, s, r, _ in rows] == [(1, "SN-1", 0), (2, None, 0), (3, "SN-1", 1), (4, "SN-2", 0)],
           f"serials and retests: {rows}")
    header, *recorded = lines(path)
    column = header.split(",").index("MeasValue")
    expect([v for *_, v in rows] == [line.split(",")[column] for line in recorded], f"values as the file: {rows}")
    expect(query(store, "SELECT operator, lot, part_no, method, ended FROM run") == [("Ann", "L1", "HX-100", "KEY", 1)],
           f"the run: {query(store, 'SELECT * FROM run')}")
    # The next run of the lot counts the measurements before it.
    rc, _, err = run("capture", "--simulate=VX6207", "--method", "key", "-o", path, "--store", store, "--lot", "L1",
                     stdin="SN-1\n")
    expect(rc == 0 and [(s, r) for _, s, r, _ in last_run_rows(store)] == [("SN-1", 2)], f"retest: {rc} {err}")


def case_store_configured():
    # [STORE] Path= chooses the store, Enabled=0 and --no-store switch it off, [TRACE] names who measures.
    store = os.path.join(WORK, "configured.sqlite")
    config = os.path.join(WORK, "store.ini")
    path = os.path.join(WORK, "configured.csv")
    for enabled, extra, fed in (("1", [], True), ("0", [], False), ("1", ["--no-store"], False)):
        with open(config, "w") as file:
            file.write(f"[STORE]\nPath={store}\nEnabled={enabled}\nStation=LINE-9\n[TRACE]\nOperator=Bo\nLot=L2\n")
        if os.path.exists(store):
            os.remove(store)
        rc, _, err = run("capture", "--simulate=VX6207", "--config", config, "--interval", "0", "--count", "2",
                         "-o", path, *extra)
        expect(rc == 0 and os.path.exists(store) == fed, f"Enabled={enabled} {extra}: {rc} {err}")
        if fed:
            expect(query(store, "SELECT s.name, r.operator, r.lot, r.part_no FROM run r JOIN station s "
                                "ON s.id = r.station_id") == [("LINE-9", "Bo", "L2", None)], "the configured trace")
    rc, _, err = run("capture", "--simulate=VX6207", "--no-store", "--store", store, "-o", path)
    expect(rc == 2, f"--no-store with --store is a usage error: {rc} {err}")


def case_store_refused():
    # A store that cannot be opened refuses the Start in two lines, and nothing is recorded.
    folder = os.path.join(WORK, "a-folder.sqlite")
    os.mkdir(folder)
    garbage = os.path.join(WORK, "garbage.sqlite")
    with open(garbage, "wb") as file:
        file.write(b"Number,MeasValue\r\n" * 300)
    for store in (folder, garbage):
        path = os.path.join(WORK, "refused.csv")
        rc, out, err = run("capture", "--simulate=VX6207", "--interval", "0", "--count", "2", "-o", path,
                           "--store", store)
        expect(rc == 1 and re.search(f"Failed to open file.\n{re.escape(store)}: .+", err) is not None
               and out == "", f"{store}: {rc} {out} {err}")
        expect(not os.path.exists(path), f"{store}: no result file")
        expect(not any(".setup-" in name for name in os.listdir(WORK)), f"{store}: no conditions kept")


def case_store_shared():
    # Two captures writing to one store at once both complete, every row of each kept.
    store = os.path.join(WORK, "shared.sqlite")
    # The station's store is there before them (two creating one file at once is the store's own case).
    rc, _, err = run("capture", "--simulate=VX6207", "--interval", "0", "--count", "1", "--store", store,
                     "-o", os.path.join(WORK, "first.csv"))
    expect(rc == 0, f"the store's first capture: {rc} {err}")
    captures = [subprocess.Popen([CLI, "capture", f"--simulate={model}", "--interval", "0", "--count", "150",
                                  "-o", os.path.join(WORK, f"shared{index}.csv"), "--store", store],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                for index, model in enumerate(("VX6207", "VX6207-02"))]
    for index, capture in enumerate(captures):
        _, err = capture.communicate(timeout=120)
        expect(capture.returncode == 0 and "150 row(s) recorded" in err, f"capture {index}: {err}")
    expect(query(store, "SELECT ended, (SELECT COUNT(*) FROM row WHERE run_id = run.id) FROM run")
           == [(1, 1), (1, 150), (1, 150)], f"both runs whole: {query(store, 'SELECT id, ended, cause FROM run')}")


def case_store_kill():
    # Killed at random moments while writing a workbook: the store holds the rows the workbook
    # gets back, give or take the one in flight, the next Start names the run left open, and the
    # check names the difference.
    store = os.path.join(WORK, "killed.sqlite")
    generator = random.Random(6207)
    for attempt in range(10):
        book = os.path.join(WORK, f"killed{attempt}.xlsx")
        process = subprocess.Popen([CLI, "capture", "--simulate=VX6207", "--interval", "0", "--count", "100000",
                                    "--no-setup", "--xlsx", book, "--store", store],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        for _ in range(generator.randint(1, 40)):
            line = process.stdout.readline()
            expect(line.startswith("#"), f"attempt {attempt}: printed row {line!r}")
        process.kill()
        _, err = process.communicate(timeout=30)
        if attempt > 0:
            expect(f"The run {previous} " in err, f"attempt {attempt}: the run left open is named: {err}")
        rc, _, err = run("recover", book)
        expect(rc == 0, f"attempt {attempt}: recover: {rc} {err}")
        in_file = len(recorded_values(book))
        previous, ended = query(store, "SELECT uuid, ended FROM run ORDER BY id DESC LIMIT 1")[0]
        in_store = len(last_run_rows(store))
        expect(ended == 0 and abs(in_file - in_store) <= 1, f"attempt {attempt}: {in_file} in file, {in_store} stored")
        # The check says which run the one in flight is missing from, and names no run that holds
        # the same rows as its file.
        rc, out, err = run("db", "check", "--store", store)
        said = f"{book}: {in_file} row(s) in the file, {in_store} in the store" in out
        expect(said if in_file != in_store else f"{book}:" not in out, f"attempt {attempt}: check: {rc} {out} {err}")


if __name__ == "__main__":
    run_case(globals())
