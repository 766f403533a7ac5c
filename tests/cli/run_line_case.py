"""End-to-end cases of "vx6207-cli db" across a line of stations.
Usage: run_line_case.py CLI FIXTURE CASE [SERVER_ENV]

line_server_listings needs the throw-away server that the store tests' fixture starts: SERVER_ENV
is the file where it wrote its port, its admin and libpq's password file."""
import atexit
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLI, FIXTURE, CASE = sys.argv[1], sys.argv[2], sys.argv[3]
SERVER_ENV = sys.argv[4] if len(sys.argv) > 4 else ""
WORK = tempfile.mkdtemp(prefix="vx-line-")
atexit.register(shutil.rmtree, WORK, True)
UTC = dict(os.environ, TZ="UTC")


def run(*args, env=UTC):
    result = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=300, env=env)
    return result.returncode, result.stdout, result.stderr


def expect(condition, message):
    if not condition:
        print("FAILED:", message)
        sys.exit(1)


def csv_rows(text):
    return list(csv.reader(io.StringIO(text)))


def fixture_store(name="fixture.sqlite"):
    store = os.path.join(WORK, name)
    result = subprocess.run([FIXTURE, store], capture_output=True, text=True, timeout=60)
    expect(result.returncode == 0, f"fixture: {result.stderr}")
    return store


def case_line_station_listings():
    # The fixture's store holds runs of two stations (ST-A: two runs, ST-B: one).
    store = fixture_store()
    rc, out, err = run("db", "runs", "--store", store, "--csv")
    uuids = [row[0] for row in csv_rows(out)[1:]]
    expect(rc == 0 and len(uuids) == 3, f"runs: {rc} {out} {err}")
    for filters, wanted in ((["--station", "ST-A"], [0, 1]), (["--station", "ST-B"], [2]),
                            (["--station", "ST-B", "--lot", "L2"], []), (["--station", "ST-C"], []),
                            (["--station", "st-a"], [])):
        rc, out, err = run("db", "runs", "--store", store, "--csv", *filters)
        expect(rc == 0 and [row[0] for row in csv_rows(out)[1:]] == [uuids[i] for i in wanted],
               f"runs {filters}: {rc} {out} {err}")
    for by, filters, wanted in (
            ("station", [], [["ST-A", "7", "3", "70.00"], ["ST-B", "3", "1", "75.00"]]),
            ("station", ["--lot", "L1"], [["ST-A", "5", "1", "83.33"], ["ST-B", "3", "1", "75.00"]]),
            ("station", ["--station", "ST-B"], [["ST-B", "3", "1", "75.00"]]),
            ("channel", ["--station", "ST-B"], [["1", "2", "0", "100.00"], ["2", "1", "1", "50.00"]]),
            ("lot", ["--station", "ST-A"], [["L1", "5", "1", "83.33"], ["L2", "2", "2", "50.00"]])):
        rc, out, err = run("db", "yield", "--by", by, "--store", store, "--csv", *filters)
        expect(rc == 0 and csv_rows(out)[1:] == wanted, f"yield --by {by} {filters}: {rc} {out} {err}")
    rc, out, _ = run("db", "yield", "--by", "station", "--store", store)
    expect(rc == 0 and out.splitlines()[0].startswith("Station "), f"the group's title: {out}")
    for station, wanted in (("", [uuids[2], uuids[0]]), ("ST-A", [uuids[0]]), ("ST-B", [uuids[2]]), ("ST-C", [])):
        rc, out, err = run("db", "find", "S2", "--store", store, "--csv", *(["--station", station] if station else []))
        found = list(dict.fromkeys(row[1] for row in csv_rows(out)[1:]))
        expect(rc == 0 and found == wanted, f"find S2 on {station or 'every station'}: {rc} {out} {err}")


def case_line_server_refusals():
    # A password in the connection string is refused before anything is tried, and never repeated;
    # a server and a store at once are a usage error; a server that is not there is named as such.
    store = fixture_store()
    secret = "s3cr3t-Pa55"
    for listing in (["runs"], ["show", "abcd"], ["yield", "--by", "station"], ["find", "S2"],
                    ["export", "abcd", "-o", os.path.join(WORK, "x.csv")]):
        for conninfo in (f"host=127.0.0.1 dbname=line password={secret}",
                         f"postgresql://station:{secret}@127.0.0.1/line"):
            rc, out, err = run("db", *listing, "--server", conninfo)
            expect(rc == 2 and "password file" in err and secret not in out + err,
                   f"{listing} with a password: {rc} {out} {err}")
        rc, out, err = run("db", *listing, "--server", "host=127.0.0.1 dbname=line", "--store", store)
        expect(rc == 2 and "--store" in err, f"{listing} with a server and a store: {rc} {out} {err}")
    # Port 1 on loopback: nothing listens, the refusal is at once.
    rc, out, err = run("db", "runs", "--server", "host=127.0.0.1 port=1 dbname=line user=station connect_timeout=5")
    expect(rc == 1 and "The server cannot be reached" in err and not out, f"no server: {rc} {out} {err}")
    expect(not os.path.exists(os.path.join(WORK, "x.csv")), "nothing exported without a server")


def server_database(name):
    """A database of its own on the fixture's server with the line's schema; its connection string."""
    server = dict(line.rstrip("\n").split("=", 1) for line in open(SERVER_ENV) if "=" in line)
    os.environ["PGPASSFILE"] = server["PASSFILE"]
    UTC["PGPASSFILE"] = server["PASSFILE"]

    def psql(sql):
        return subprocess.run([os.path.join(server["BINDIR"], "psql"), "-h", server["SOCKET"], "-p", server["PORT"],
                               "-U", server["ADMIN"], "-d", "postgres", "-At", "-v", "ON_ERROR_STOP=1", "-c", sql],
                              capture_output=True, text=True, timeout=60)

    for sql in (f"DROP DATABASE IF EXISTS {name} WITH (FORCE)", f"CREATE DATABASE {name}"):
        result = psql(sql)
        expect(result.returncode == 0, f"{sql}: {result.stderr}")
    atexit.register(psql, f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
    conninfo = f"host=127.0.0.1 port={server['PORT']} dbname={name} user={server['ADMIN']}"
    rc, out, err = run("db", "init", "--server", conninfo)
    expect(rc == 0, f"db init: {rc} {out} {err}")
    return conninfo


def case_line_server_listings():
    # The fixture's store forwarded; every listing then prints the same from the server as from the
    # store: the same status, the same lines on stdout and stderr, the same exported file.
    conninfo = server_database("vx_cli_line_listings")
    store = fixture_store()
    rc, out, err = run("db", "sync", "--store", store, "--server", conninfo)
    expect(rc == 0, f"db sync: {rc} {out} {err}")
    rc, out, _ = run("db", "runs", "--store", store, "--csv")
    uuids = [row[0] for row in csv_rows(out)[1:]]
    expect(rc == 0 and len(uuids) == 3, f"runs: {out}")
    listings = [["runs"], ["runs", "--csv"], ["runs", "--station", "ST-A"], ["runs", "--lot", "L1", "--csv"],
                ["runs", "--since", "2026-12-02", "--until", "2026-12-02"], ["runs", "--operator", "bob"],
                ["runs", "--part", "P-200", "--csv"], ["runs", "--station", "ST-C"],
                ["find", "S2"], ["find", "S2", "--csv"], ["find", "S1", "--station", "ST-A", "--csv"], ["find", "NOPE"],
                ["show", "ffffffff"], ["show", ""]]
    listings += [["yield", "--by", by, *extra] for by in ("channel", "day", "lot", "operator", "part", "station")
                 for extra in ([], ["--csv"], ["--station", "ST-A", "--csv"], ["--lot", "L1"])]
    listings += [["show", uuid[:length], *extra] for uuid in uuids for length in (8, 36) for extra in ([], ["--csv"])]
    for listing in listings:
        here = run("db", *listing, "--store", store)
        there = run("db", *listing, "--server", conninfo)
        expect(there == here, f"db {listing}:\n--- store ---\n{here}\n--- server ---\n{there}")
        expect(here[0] != 0 or here[1], f"db {listing} lists something: {here}")
    # The first run's alarm travelled with its end.
    rc, out, err = run("db", "show", uuids[0], "--server", conninfo)
    expect(rc == 0 and "Alarms:       1" in out and re.search(r"#2 +2026-12-01 09:00:02\.500  CH2 1 consecutive FAIL", out),
           f"the alarm on the server: {rc} {out} {err}")
    for uuid in uuids:
        files = [os.path.join(WORK, f"{uuid}-{side}.csv") for side in ("store", "server")]
        rc, _, err = run("db", "export", uuid, "-o", files[0], "--store", store)
        rc2, _, err2 = run("db", "export", uuid, "-o", files[1], "--server", conninfo)
        expect(rc == 0 and rc2 == 0, f"export {uuid}: {err} {err2}")
        with open(files[0], "rb") as a, open(files[1], "rb") as b:
            expect(a.read() == b.read(), f"export {uuid}: the files differ")


CASES = {name[5:]: function for name, function in globals().items() if name.startswith("case_")}
CASES[CASE]()
print("PASSED", CASE)
