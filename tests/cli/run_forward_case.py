"""vx6207-cli forwarding the station store to a PostgreSQL server (pg_fixture.py runs it): a
capture forwarded, the server stopped mid-capture, db sync killed mid-batch, two and five
stations at once, a password refused, a wrong one, TLS.
Usage: run_forward_case.py CLI SIM SERVER_ENV CASE"""
import os
import re
import signal
import sqlite3
import subprocess
import sys
import time

SERVER_ENV = sys.argv.pop(3)
from run_cli_case import CLI, WORK, Simulator, expect, run_case  # noqa: E402 (reads sys.argv)

ENV = dict(line.rstrip("\n").split("=", 1) for line in open(SERVER_ENV) if "=" in line)
os.environ["PGPASSFILE"] = ENV["PASSFILE"]
CHANNELS = ",".join(str(channel) for channel in range(1, 43))


def conninfo(database, user="vxadmin", extra=""):
    return f"host=127.0.0.1 port={ENV['PORT']} dbname={database} user={user} {extra}".strip()


def run_psql(database, sql, user):
    return subprocess.run([os.path.join(ENV["BINDIR"], "psql"), "-h", ENV["SOCKET"], "-p", ENV["PORT"], "-U", user,
                           "-d", database, "-At", "-v", "ON_ERROR_STOP=1", "-c", sql],
                          capture_output=True, text=True, timeout=60)


def psql(database, sql, user=None):
    result = run_psql(database, sql, user or ENV["ADMIN"])
    expect(result.returncode == 0, f"psql {sql}: {result.stderr}")
    return result.stdout.strip()


def fresh_database(name):
    psql("postgres", f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
    psql("postgres", f"CREATE DATABASE {name}")
    rc, out, err = cli("db", "init", "--server", conninfo(name))
    expect(rc == 0 and "GRANT SELECT, INSERT ON run, run_end, run_channel, run_row, reading" in out,
           f"db init: {rc} {out} {err}")
    return out


def grant_station_role(database, init_output):
    """Gives the station role what "db init" prints for it (the fixture made the role itself)."""
    for line in init_output.splitlines():
        if line.startswith("GRANT "):
            psql(database, line)


def cli(*args, env=None, timeout=300):
    result = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=timeout,
                            env={**os.environ, **(env or {})})
    return result.returncode, result.stdout, result.stderr


def station_config(name, database, server=None):
    path = os.path.join(WORK, f"{name}.ini")
    store = os.path.join(WORK, f"{name}.sqlite")
    with open(path, "w") as file:
        file.write(f"[STORE]\nPath={store}\nStation={name}\nServer={server if server is not None else conninfo(database)}\n")
    return path, store


def store_rows(store, sql):
    with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as db:
        return db.execute(sql).fetchall()


# What a station holds and what the server holds of it, in one layout.
STORE_READINGS = ("SELECT s.name, r.uuid, w.id, w.number, g.channel, g.value_text, coalesce(j.text, '') FROM reading g "
                  "JOIN row w ON w.id = g.row_id JOIN run r ON r.id = w.run_id JOIN station s ON s.id = r.station_id "
                  "LEFT JOIN judgement j ON j.id = g.judge ORDER BY 2, 3, 5")
SERVER_READINGS = ("SELECT r.station, g.run_uuid, g.seq, w.number, g.channel, g.value_text, coalesce(g.judge, '') "
                   "FROM reading g JOIN run_row w USING (run_uuid, seq) JOIN run r ON r.uuid = g.run_uuid "
                   "WHERE r.station = '{station}' ORDER BY g.run_uuid::text, g.seq, g.channel")


def expect_same(store, database, station):
    stored = ["|".join(str(value) for value in row) for row in store_rows(store, STORE_READINGS)]
    on_server = psql(database, SERVER_READINGS.format(station=station)).split("\n")
    expect(len(stored) > 0 and on_server == stored,
           f"{station}: {len(stored)} readings stored, {len(on_server)} on the server")
    rows = store_rows(store, "SELECT count(*) FROM row")[0][0]
    expect(psql(database, f"SELECT count(*) FROM run_row JOIN run ON uuid = run_uuid WHERE station = '{station}'")
           == str(rows), f"{station}: rows")


def scan(sim, config, count, out_name):
    return [CLI, "capture", "--lan", sim.address, "--model", "VX6207-02", "--interval", "0", "--count", str(count),
            "--config", config, "--no-setup", "-o", os.path.join(WORK, out_name)]


def scanner():
    return Simulator("--model", "VX6207-02", "--no-front-cable", "--mux-channels", CHANNELS, "--mux-select", "1",
                     "--scan-mode", "AUTO")


def wait_until(condition, what, limit=120):
    """Waits for an event that another process brings about (checked every 50 ms)."""
    end = time.monotonic() + limit
    while not condition():
        expect(time.monotonic() < end, f"waiting for {what}")
        time.sleep(0.05)


def case_forward_capture():
    fresh_database("vx_c_capture")
    config, store = station_config("ST-1", "vx_c_capture")
    with scanner() as sim:
        result = subprocess.run(scan(sim, config, 60, "capture.csv"), capture_output=True, text=True, timeout=300)
    expect(result.returncode == 0 and "Server:" not in result.stderr, f"capture: {result.returncode} {result.stderr}")
    expect_same(store, "vx_c_capture", "ST-1")
    expect(psql("vx_c_capture", "SELECT ended FROM run_end") == "1", "the run's end forwarded")
    for command in ("status", "sync"):
        rc, out, err = cli("db", command, "--config", config)
        expect(rc == 0 and out.strip() == "Server: in sync", f"db {command}: {rc} {out} {err}")


def case_forward_outage():
    # The server stopped mid-capture for a while: the capture goes on, forwarding resumes by
    # itself once the server is back, and everything arrives once.
    fresh_database("vx_c_outage")
    config, store = station_config("ST-2", "vx_c_outage")
    pg_ctl = os.path.join(ENV["BINDIR"], "pg_ctl")
    as_server = ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []
    count = "SELECT count(*) FROM run_row"
    stored_rows = "SELECT count(*) FROM row"
    with scanner() as sim:
        # Ended by an interrupt once forwarding has resumed: the scan's length is not the point.
        capture = subprocess.Popen(scan(sim, config, 100000, "outage.csv"), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        wait_until(lambda: int(psql("vx_c_outage", count)) > 0, "the first rows on the server")
        subprocess.run([*as_server, pg_ctl, "-D", ENV["DATA"], "-m", "immediate", "-w", "stop"], check=True,
                       capture_output=True)
        stored = store_rows(store, stored_rows)[0][0]
        wait_until(lambda: store_rows(store, stored_rows)[0][0] > stored + 20, "rows stored while the server is away")
        rc, out, _ = cli("db", "status", "--config", config)
        expect(rc == 0 and re.match(r"Server: unreachable since \d\d:\d\d \(.+\)$", out.strip()),
               f"status during the outage: {out}")
        subprocess.run([*as_server, pg_ctl, "-D", ENV["DATA"], "-l", os.path.join(ENV["SOCKET"], "server.log"), "-w",
                        "-o", f"-p {ENV['PORT']} -k {ENV['SOCKET']}", "start"], check=True, capture_output=True)
        during = store_rows(store, stored_rows)[0][0]
        wait_until(lambda: int(psql("vx_c_outage", count)) >= during, "the rows of the outage on the server")
        expect(capture.poll() is None, "the capture still runs after the outage")
        capture.send_signal(signal.SIGINT)
        _, err = capture.communicate(timeout=120)
    expect(capture.returncode == 0 and "Server:" not in err, f"capture through the outage: {capture.returncode} {err}")
    # The capture's end sent what waited: the store's record says so before any sync.
    rc, out, err = cli("db", "status", "--config", config)
    expect(rc == 0 and out.strip() == "Server: in sync", f"status after the capture: {rc} {out} {err}")
    rc, out, err = cli("db", "sync", "--config", config)
    expect(rc == 0 and out.strip() == "Server: in sync", f"sync after the outage: {rc} {out} {err}")
    expect_same(store, "vx_c_outage", "ST-2")


def case_forward_kill():
    # db sync killed (kill -9) while it sends batches: the next one resumes, nothing twice.
    fresh_database("vx_c_kill")
    config, store = station_config("ST-3", "vx_c_kill", server="")
    with scanner() as sim:
        result = subprocess.run(scan(sim, config, 300, "kill.csv"), capture_output=True, text=True, timeout=300)
    expect(result.returncode == 0, f"capture without a server: {result.stderr}")
    server = conninfo("vx_c_kill")
    for attempt in range(3):
        sync = subprocess.Popen([CLI, "db", "sync", "--store", store, "--server", server, "--batch", "7"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        floor = int(psql("vx_c_kill", "SELECT count(*) FROM run_row"))
        wait_until(lambda: int(psql("vx_c_kill", "SELECT count(*) FROM run_row")) > floor or sync.poll() is not None,
                   "rows arriving")
        sync.send_signal(signal.SIGKILL)
        sync.wait()
    rc, out, err = cli("db", "sync", "--store", store, "--server", server)
    expect(rc == 0 and out.strip() == "Server: in sync", f"sync after the kills: {rc} {out} {err}")
    expect_same(store, "vx_c_kill", "ST-3")


def case_forward_stations():
    # Two, then five stations (processes, each with its store and instrument) forward at once;
    # the five as the station role that "db init" grants, which may insert and read only.
    grants = fresh_database("vx_c_line")
    grant_station_role("vx_c_line", grants)
    stored = 0
    for count, user in ((2, ENV["ADMIN"]), (5, ENV["STATION"])):
        sims = [scanner() for _ in range(count)]
        try:
            stations = [station_config(f"L{count}-ST{index}", "vx_c_line", server=conninfo("vx_c_line", user))
                        for index in range(count)]
            captures = [subprocess.Popen(scan(sim, config, 80, f"line{count}-{index}.csv"), stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE, text=True)
                        for index, (sim, (config, _)) in enumerate(zip(sims, stations))]
            for index, capture in enumerate(captures):
                _, err = capture.communicate(timeout=600)
                expect(capture.returncode == 0 and "Server:" not in err, f"station {index}: {err}")
        finally:
            for sim in sims:
                sim.__exit__(None, None, None)
        for index, (_, store) in enumerate(stations):
            expect_same(store, "vx_c_line", f"L{count}-ST{index}")
            stored += store_rows(store, "SELECT count(*) FROM row")[0][0]
    expect(psql("vx_c_line", "SELECT count(DISTINCT station) FROM run") == "7", "seven stations on the line")
    # What a station's role may not do to the line's rows.
    for sql in ("DELETE FROM reading", "DELETE FROM run_row", "DELETE FROM run", "UPDATE run_row SET serial = 'x'",
                "TRUNCATE run_end", "DROP TABLE reading"):
        refused = run_psql("vx_c_line", sql, ENV["STATION"])
        expect(refused.returncode != 0 and ("permission denied" in refused.stderr or "must be owner" in refused.stderr),
               f"the station role ran {sql}: {refused.returncode} {refused.stderr}")
    expect(psql("vx_c_line", "SELECT count(*) FROM run_row") == str(stored), "every row kept")
    # The line's yield by station answers for every station, to the station role too.
    rc, out, err = cli("db", "yield", "--by", "station", "--csv", "--server", conninfo("vx_c_line", ENV["STATION"]))
    names = [line.split(",")[0] for line in out.strip().splitlines()[1:]]
    expect(rc == 0 and names == sorted(f"L{count}-ST{index}" for count in (2, 5) for index in range(count)),
           f"yield by station across the line: {rc} {out} {err}")


def case_forward_refused():
    # A password in the settings or on the command line is refused with where it belongs; a wrong
    # one (from PGPASSWORD) is a clear cause; the capture is unaffected either way.
    fresh_database("vx_c_refused")
    belongs = "password belongs in libpq's password file"
    for server in (conninfo("vx_c_refused", extra="password=s3cret"),
                   f"postgresql://vxadmin:s3cret@127.0.0.1:{ENV['PORT']}/vx_c_refused"):
        config, store = station_config("ST-P", "vx_c_refused", server=server)
        with scanner() as sim:
            result = subprocess.run(scan(sim, config, 5, "refused.csv"), capture_output=True, text=True, timeout=300)
        expect(result.returncode == 0 and belongs in result.stderr and "s3cret" not in result.stderr,
               f"capture with a password in the settings: {result.returncode} {result.stderr}")
        rc, out, err = cli("db", "sync", "--store", store, "--server", server)
        expect(rc == 2 and belongs in err and "s3cret" not in out + err, f"db sync --server: {rc} {err}")
    config, store = station_config("ST-W", "vx_c_refused")
    wrong = {"PGPASSFILE": "/nonexistent/pgpass", "PGPASSWORD": "wr0ng"}
    with scanner() as sim:
        result = subprocess.run(scan(sim, config, 20, "wrong.csv"), capture_output=True, text=True, timeout=300,
                                env={**os.environ, **wrong})
    expect(result.returncode == 0 and "Server: unreachable since" in result.stderr
           and "password authentication failed" in result.stderr, f"wrong password: {result.stderr}")
    expect(store_rows(store, "SELECT count(*) FROM row")[0][0] == 20, "every row stored")
    rc, out, err = cli("db", "sync", "--config", config, env=wrong)
    expect(rc == 1 and "password authentication failed" in out + err, f"db sync: {rc} {out} {err}")
    rc, out, err = cli("db", "status", "--config", config)
    expect(rc == 0 and out.startswith("Server: unreachable since"), f"db status: {out}")
    rc, out, err = cli("db", "sync", "--config", config)
    expect(rc == 0 and out.strip() == "Server: in sync", f"db sync with the right password: {rc} {out} {err}")


def case_forward_tls():
    if ENV.get("SSL") != "1":
        print("skipped: the test cluster has no certificate")
        return
    fresh_database("vx_c_tls")
    config, store = station_config("ST-T", "vx_c_tls", server="")
    with scanner() as sim:
        result = subprocess.run(scan(sim, config, 10, "tls.csv"), capture_output=True, text=True, timeout=300)
    expect(result.returncode == 0, f"capture: {result.stderr}")
    for extra, ok in (("sslmode=require", True), (f"sslmode=verify-full sslrootcert={ENV['ROOTCERT']}", True),
                      ("sslmode=verify-full sslrootcert=/dev/null", False)):
        rc, out, err = cli("db", "sync", "--store", store, "--server", conninfo("vx_c_tls", extra=extra))
        expect((rc == 0) == ok, f"{extra}: {rc} {out} {err}")
    expect_same(store, "vx_c_tls", "ST-T")


if __name__ == "__main__":
    run_case(globals())
