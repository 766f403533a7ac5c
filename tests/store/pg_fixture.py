"""A throw-away PostgreSQL server for the tests: pg_fixture.py start|stop FOLDER.

start: makes the cluster in FOLDER once (initdb; kept for the next run, so only the first run
pays for it), starts it on a free loopback port with its socket folder in FOLDER, and writes
FOLDER/server.env (HOST, PORT, ADMIN, PASSFILE, SOCKET, BINDIR, SSL, ROOTCERT) for the tests.
stop: stops it (immediate: the tests' data is not worth a checkpoint). As root the server runs as
the postgres system user (initdb refuses root); the tests connect over TCP with a password from
FOLDER/pgpass, the admin's and the station role's."""
import os
import secrets
import shutil
import socket
import subprocess
import sys

ADMIN = "vxadmin"
STATION = "vx_station"


def bindir():
    for candidate in (os.environ.get("VX_PG_BINDIR", ""),):
        if candidate and os.path.exists(os.path.join(candidate, "initdb")):
            return candidate
    try:
        found = subprocess.run(["pg_config", "--bindir"], capture_output=True, text=True).stdout.strip()
        if os.path.exists(os.path.join(found, "initdb")):
            return found
    except OSError:
        pass
    for version in ("17", "16", "15", "14", "13"):
        candidate = f"/usr/lib/postgresql/{version}/bin"
        if os.path.exists(os.path.join(candidate, "initdb")):
            return candidate
    sys.exit("no PostgreSQL server binaries (initdb) found: install Debian's postgresql package")


def as_server(args, **kwargs):
    """Runs a server program as the user that owns the cluster."""
    if os.geteuid() == 0:
        args = ["runuser", "-u", "postgres", "--", *args]
    return subprocess.run(args, check=True, **kwargs)


def owned_folder(path):
    os.makedirs(path, exist_ok=True)
    if os.geteuid() == 0:
        shutil.chown(path, "postgres", "postgres")
    os.chmod(path, 0o700)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def make_certificate(folder, data):
    """A self-signed certificate for 127.0.0.1, so that sslmode=require and verify-full can be tried."""
    if shutil.which("openssl") is None:
        return False
    key, cert = os.path.join(data, "server.key"), os.path.join(data, "server.crt")
    made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650",
                           "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                           "-keyout", key, "-out", cert], capture_output=True)
    if made.returncode != 0:
        return False
    shutil.copy(cert, os.path.join(folder, "root.crt"))
    os.chmod(key, 0o600)
    if os.geteuid() == 0:
        shutil.chown(key, "postgres", "postgres")
        shutil.chown(cert, "postgres", "postgres")
    return True


def init_cluster(folder, programs):
    data, run = os.path.join(folder, "data"), os.path.join(folder, "run")
    shutil.rmtree(data, ignore_errors=True)
    owned_folder(data)
    owned_folder(run)
    password = secrets.token_hex(12)
    pwfile = os.path.join(run, "admin.pw")
    with open(pwfile, "w") as file:
        file.write(password + "\n")
    if os.geteuid() == 0:
        shutil.chown(pwfile, "postgres", "postgres")
    as_server([os.path.join(programs, "initdb"), "-D", data, "-U", ADMIN, "--pwfile", pwfile, "-E", "UTF8",
               "--locale", "C", "--auth-local", "trust", "--auth-host", "scram-sha-256"], capture_output=True)
    os.remove(pwfile)
    ssl = make_certificate(folder, data)
    with open(os.path.join(data, "postgresql.conf"), "a") as conf:
        # A test server: speed over durability. Commits acknowledged before they are written also
        # mean that the tests' own "-m immediate" stops lose the last batches a forwarder was told
        # were kept, as a line's server does that crashes or fails over: the forwarder must notice.
        conf.write("fsync = off\nsynchronous_commit = off\nfull_page_writes = off\nmax_connections = 100\n"
                   "listen_addresses = '127.0.0.1'\n")
        if ssl:
            conf.write("ssl = on\n")
    station = secrets.token_hex(12)
    passfile = os.path.join(folder, "pgpass")
    with open(passfile, "w") as file:
        file.write(f"127.0.0.1:*:*:{ADMIN}:{password}\n127.0.0.1:*:*:{STATION}:{station}\n")
    os.chmod(passfile, 0o600)
    with open(os.path.join(folder, "cluster.env"), "w") as file:
        file.write(f"SSL={1 if ssl else 0}\nSTATION_PASSWORD={station}\n")


def read_env(path):
    values = {}
    if os.path.exists(path):
        with open(path) as file:
            for line in file:
                key, _, value = line.rstrip("\n").partition("=")
                values[key] = value
    return values


def start(folder):
    programs = bindir()
    folder = os.path.abspath(folder)
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o755)
    data, run = os.path.join(folder, "data"), os.path.join(folder, "run")
    stop(folder)  # one left running by an interrupted run
    if not os.path.exists(os.path.join(data, "PG_VERSION")) or not os.path.exists(os.path.join(folder, "cluster.env")):
        init_cluster(folder, programs)
    owned_folder(run)
    port = free_port()
    as_server([os.path.join(programs, "pg_ctl"), "-D", data, "-l", os.path.join(run, "server.log"), "-w", "-t", "60",
               "-o", f"-p {port} -k {run}", "start"], capture_output=True)
    cluster = read_env(os.path.join(folder, "cluster.env"))
    # The station role exists in every cluster; each test grants it what the schema's GRANTs say.
    create_role = (f"DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '{STATION}') THEN "
                   f"CREATE ROLE {STATION} LOGIN; END IF; END$$; "
                   f"ALTER ROLE {STATION} PASSWORD '{cluster['STATION_PASSWORD']}';")
    subprocess.run([os.path.join(programs, "psql"), "-h", run, "-p", str(port), "-U", ADMIN, "-d", "postgres",
                    "-v", "ON_ERROR_STOP=1", "-q", "-c", create_role], check=True, capture_output=True)
    with open(os.path.join(folder, "server.env"), "w") as file:
        file.write(f"HOST=127.0.0.1\nPORT={port}\nADMIN={ADMIN}\nSTATION={STATION}\n"
                   f"PASSFILE={os.path.join(folder, 'pgpass')}\nSOCKET={run}\nBINDIR={programs}\nDATA={data}\n"
                   f"SSL={cluster['SSL']}\nROOTCERT={os.path.join(folder, 'root.crt')}\n")
    print(f"PostgreSQL on 127.0.0.1:{port}, socket folder {run}")


def stop(folder):
    data = os.path.join(os.path.abspath(folder), "data")
    if os.path.exists(os.path.join(data, "postmaster.pid")):
        args = [os.path.join(bindir(), "pg_ctl"), "-D", data, "-m", "immediate", "-w", "stop"]
        if os.geteuid() == 0:
            args = ["runuser", "-u", "postgres", "--", *args]
        subprocess.run(args, capture_output=True)  # a server that is not running is stopped


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit("usage: pg_fixture.py start|stop FOLDER")
    if sys.argv[1] == "start":
        start(sys.argv[2])
    else:
        stop(sys.argv[2])
