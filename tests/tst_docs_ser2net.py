#!/usr/bin/env python3
"""The bench box's docs/ser2net.yaml, run for real so that it never rots.

Debian's ser2net gets a copy of the file in a directory of the test's own,
changed only where a box differs from this machine: each accepter listens on
127.0.0.1 and a free port, the keys are the test's own, the desks allowed are
127.0.0.1, UUCP locking is off (its lock files would go to the system's lock
directory) and each hub slot's /dev/serial/by-path name is a link of the same
name in the test's directory, the first to a simulated tracker's
pseudo-terminal. velmora-provision then configures that tracker through
rfc2217s:// with the test's CA, and a connection from 127.0.0.2 is turned
away. ser2net and the tracker are stopped by their PIDs.

Usage: tst_docs_ser2net.py DOCS_YAML VELMORA_SIMTRACKER VELMORA_PROVISION
Status 77 (skipped) when ser2net or openssl is not installed.
"""
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time

yaml_path, simtracker, provision = (os.path.abspath(a) for a in sys.argv[1:4])
ser2net = shutil.which("ser2net", path="/usr/sbin:/usr/bin:" + os.environ.get("PATH", ""))
openssl = shutil.which("openssl")
if not ser2net or not openssl:
    print("ser2net or openssl is not installed: skipped")
    sys.exit(77)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def make_keys(d):
    def run(*args):
        subprocess.run([openssl, *args], cwd=d, check=True, capture_output=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    with open(os.path.join(d, "ext.cnf"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\n")
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Bench-CA")
    run("req", *ec, "-keyout", "bench.key", "-out", "bench.csr", "-subj", "/CN=127.0.0.1")
    run("x509", "-req", "-in", "bench.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "bench.pem", "-days", "2", "-extfile", "ext.cnf")


with tempfile.TemporaryDirectory() as d:
    make_keys(d)
    with open(yaml_path) as f:
        text = f.read()
    ports = []

    def listen_here(m):
        ports.append(free_port())
        return "tcp(nodelay),127.0.0.1,%d" % ports[-1]
    text = re.sub(r"tcp\(nodelay\),\d+$", listen_here, text, flags=re.M)
    text = text.replace("/etc/ser2net/", d + "/")
    text = text.replace("/dev/serial/by-path/", d + "/by-path/")
    text = re.sub(r"^define: &desks .*$", "define: &desks 127.0.0.1,0", text, flags=re.M)
    accepters = re.findall(r"^\s*accepter: (.*)$", text, flags=re.M)
    if not accepters or len(ports) != len(accepters):
        fail("each accepter should end in tcp(nodelay),PORT: %r" % accepters)
    if any(",ssl(" not in a or not a.startswith("telnet(rfc2217),") for a in accepters):
        fail("each accepter should be RFC 2217 inside TLS: %r" % accepters)
    if len(re.findall(r"^\s*chardelay: false$", text, flags=re.M)) != len(accepters):
        fail("each connection should have chardelay: false (3.3 ms a line and its answer with it)")
    slots = re.findall(r"^\s*connector: serialdev," + re.escape(d) + r"/by-path/([^,]+),", text, flags=re.M)
    if len(slots) != len(accepters):
        fail("each connection should name its hub slot by /dev/serial/by-path")
    config = os.path.join(d, "ser2net.yaml")
    with open(config, "w") as f:
        f.write(text)

    tracker = subprocess.Popen([simtracker], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    server = None
    try:
        pty = tracker.stdout.readline().strip()
        os.mkdir(os.path.join(d, "by-path"))
        os.symlink(pty, os.path.join(d, "by-path", slots[0]))
        server = subprocess.Popen([ser2net, "-n", "-d", "-u", "-c", config, "-P", os.path.join(d, "ser2net.pid")],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # Listening once it accepts (the slot's device is opened only for a client).
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", ports[-1]), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or server.poll() is not None:
                    fail("ser2net does not listen")
                time.sleep(0.05)
        time.sleep(0.2)  # the probe's session on the last slot ends

        # Any lock file of velmora-provision's goes to the test's directory.
        result = subprocess.run([provision, "--defaults", "--cacert", os.path.join(d, "ca.pem"),
                                 "rfc2217s://127.0.0.1:%d" % ports[0]],
                                cwd=d, capture_output=True, text=True, timeout=60,
                                env=dict(os.environ, VELMORA_LOCK_DIRS=d))
        if result.returncode != 0 or not re.fullmatch(r"\d{15}\n", result.stdout):
            fail("velmora-provision through the first slot: status %d\n%s%s"
                 % (result.returncode, result.stdout, result.stderr))

        # remaddr: a desk not in the list gets ser2net's refusal, inside TLS.
        context = ssl.create_default_context(cafile=os.path.join(d, "ca.pem"))
        raw = socket.socket()
        raw.bind(("127.0.0.2", 0))
        raw.settimeout(5)
        raw.connect(("127.0.0.1", ports[0]))
        heard = b""
        with context.wrap_socket(raw, server_hostname="127.0.0.1") as tls:
            try:
                while chunk := tls.recv(256):
                    heard += chunk
            except (OSError, ssl.SSLError):
                pass
        if b"denied" not in heard:
            fail("a connection from 127.0.0.2 was not turned away: %r" % heard)
    finally:
        for process in (server, tracker):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
    print("ok: %d slots; the first configured through rfc2217s://, 127.0.0.2 turned away" % len(slots))
