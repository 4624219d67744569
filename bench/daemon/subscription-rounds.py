#!/usr/bin/env python3
"""Whether subscriptions give their memory back once they close.

    bench/daemon/subscription-rounds.py [core binary] [rounds] [clients]

Starts "core" on the simulated chassis in a network namespace of its own
(only loopback and the user interface exist there), lists every node of its
tree, then runs rounds: each round the clients connect at once, each sends
an OPEN for every node (pipelined), reads every answer and hangs up. Prints,
for each round, the daemon's resident set size (VmRSS) before the round, the
highest seen while it ran (sampled every 10 ms) and after every client has
gone, in MB, and at the end the growth from the first round's "before" to the
last round's "after".
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

PORT = 6107


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def connect(timeout=20.0):
    deadline = time.monotonic() + timeout
    while True:
        try:
            return socket.create_connection(("127.0.0.1", PORT), timeout=30)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Lines:
    def __init__(self, sock):
        self.sock = sock
        self.rest = b""

    def next(self):
        while b"\r\n" not in self.rest:
            more = self.sock.recv(65536)
            if not more:
                raise EOFError("connection ended")
            self.rest += more
        line, self.rest = self.rest.split(b"\r\n", 1)
        return line.decode(errors="replace")


def children(lines, sock, path, signature):
    """The child nodes of the path, from a signed listing."""
    sock.sendall(f"{signature:04x}#GET {path}\r\n".encode())
    found = []
    while True:
        line = lines.next()
        if line.startswith("}"):
            return found
        if line.startswith("n- "):
            found.append(line[3:])


def all_nodes():
    sock = connect()
    lines = Lines(sock)
    nodes, queue, signature = [], ["/"], 1
    while queue:
        path = queue.pop(0)
        for child in children(lines, sock, path, signature):
            nodes.append(child)
            queue.append(child)
        signature = signature % 0xFFFF + 1
    sock.close()
    return nodes


def one_client(nodes, failures):
    try:
        sock = connect()
        lines = Lines(sock)
        sock.sendall("".join(f"OPEN {node}\r\n" for node in nodes).encode())
        answered = 0
        while answered < len(nodes):
            line = lines.next()
            # An answer to an OPEN; change notices in between are skipped.
            if line.startswith("o") or "E " in line[:3]:
                answered += 1
        sock.close()
    except Exception as error:  # noqa: BLE001 - reported, the round goes on
        failures.append(repr(error))


def one_round(pid, nodes, clients):
    before = rss_kb(pid)
    highest = [before]
    done = threading.Event()

    def sample():
        while not done.is_set():
            highest[0] = max(highest[0], rss_kb(pid))
            time.sleep(0.01)

    sampler = threading.Thread(target=sample)
    sampler.start()
    failures = []
    threads = [threading.Thread(target=one_client, args=(nodes, failures)) for _ in range(clients)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    # The daemon takes the clients out on its own time: until one more
    # connection is answered and the size has settled.
    probe = connect()
    lines = Lines(probe)
    children(lines, probe, "/", 1)
    probe.close()
    settled, last = 0, rss_kb(pid)
    while settled < 10:
        time.sleep(0.1)
        now = rss_kb(pid)
        settled = settled + 1 if abs(now - last) < 256 else 0
        last = now
    done.set()
    sampler.join()
    return before, highest[0], rss_kb(pid), failures


def main():
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    core = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else f"{top}/build/src/daemon/core")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    clients = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    if not os.environ.get("ZARN_BENCH_INSIDE"):
        ns = ["unshare", "-n"] if os.getuid() == 0 else ["unshare", "-rn"]
        os.execvpe(ns[0], ns + [sys.executable, __file__, core, str(rounds), str(clients)],
                   dict(os.environ, ZARN_BENCH_INSIDE="1"))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    if subprocess.run(["ip", "link", "add", "usr0", "type", "dummy"],
                      stderr=subprocess.DEVNULL).returncode != 0:
        subprocess.run(["ip", "link", "add", "usr0", "type", "veth", "peer", "name", "usr0-peer"],
                       check=True)
    subprocess.run(["ip", "link", "set", "usr0", "up"], check=True)
    work = tempfile.mkdtemp()
    daemon = None
    try:
        daemon = subprocess.Popen(
            [core, "--usrif", "usr0", "--dbpath", f"{work}/db.sqlite3"],
            env=dict(os.environ, ZARN_SANDBOX=work), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        nodes = all_nodes()
        print(f"core: {core}, {len(nodes)} nodes, {clients} clients a round, {rounds} rounds")
        print("round  before MB  highest MB  after MB")
        first = None
        after = 0
        for number in range(1, rounds + 1):
            before, highest, after, failures = one_round(daemon.pid, nodes, clients)
            first = before if first is None else first
            print(f"{number:5d}  {before / 1024:9.1f}  {highest / 1024:10.1f}  {after / 1024:8.1f}"
                  + (f"  ({len(failures)} clients failed: {failures[0]})" if failures else ""))
        print(f"growth over {rounds} rounds: {(after - first) / 1024:.1f} MB")
    finally:
        if daemon is not None:
            daemon.terminate()
            daemon.wait(timeout=60)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
