#!/usr/bin/env python3
"""The README's walkthroughs under tools/run, as a newcomer follows them.

    run-walkthroughs.py <top of the tree> <build folder>

Starts tools/run itself (ZARN_RUN_NO_BUILD=1: the build folder is built
already) in a fresh sandbox on a free port and speaks BX3 through the port
it forwards: every line of the README's "lines to try" table answers without
an error; a switch; the board update of IB1 (0/2 to 2/2, the board
Operational again); the revive of a board whose application is broken. A
second run with --frontpanel ends the panel with Delete, sees it start
again and presses "s1 d2 take". After each run no process of it is left.
The daemon's log, which tools/run keeps in the sandbox, shows the revive.

    run-walkthroughs.py <top> <build> --log

Runs tools/run in a namespace of its own whose unix datagram queue is left
at 10 lines, as on an untuned machine: the daemon's log file holds every
request its board links logged, from the start to the stop, and a burst
sent while the log's reader is held.

    run-walkthroughs.py <top> <build> --damaged

Runs tools/run on a database the daemon refuses: it names the daemon's log
and shows the start's Fatal line.

    run-walkthroughs.py <top> <build> --killed

Starts tools/run from a walkthrough of its own that it then kills (SIGKILL,
as a stopped CTest run may): nothing of that run may be left. Then stops
tools/run (SIGTERM) while it is still starting: nothing may be left either.

Every wait is for an event up to a generous deadline; a missed one says
what it waited for and what it saw last.
"""

import fcntl
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ERROR_PREFIXES = ("-E ", "nE ", "pE ", "mE ")
NOTIFICATIONS = ("CHG ", "NEW ", "DEL ")
# A request line as the README quotes one, with or without a signature.
REQUEST = re.compile(r"^(?:\S*#)?(?:GETALL|GET|SET|CALL|MAN|OPEN|CLOSE|SERVICE)(?: |$)")

# Started beside each tools/run, in a session of its own: once its input
# ends without the word that the walkthrough writes when it stopped the run
# itself (the walkthrough died), it stops the run's process group as Ctrl-C
# would, and kills what is left of it a minute later.
KILLER = r"""
import os, signal, sys, time
group = int(sys.argv[1])
if sys.stdin.buffer.read() == b"stopped":
    sys.exit(0)
for sent in (signal.SIGTERM, signal.SIGKILL):
    try:
        os.killpg(group, sent)
    except ProcessLookupError:
        sys.exit(0)
    end = time.monotonic() + 60
    while time.monotonic() < end:
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            sys.exit(0)
        time.sleep(0.25)
"""


class Failure(Exception):
    pass


class Done(Exception):
    pass


def wait_for(what, probe, deadline_s, interval_s=0.25):
    """Polls probe() until it gives a true value; its last value otherwise."""
    end = time.monotonic() + deadline_s
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > end:
            raise Failure("waited %d s for %s; saw %r" % (deadline_s, what, last))
        time.sleep(interval_s)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Run:
    """One tools/run, its output collected line by line."""

    def __init__(self, top, build, sandbox, port, extra, within=()):
        """within: a command that runs tools/run, given as its arguments."""
        env = dict(os.environ)
        env.update(ZARN_RUN_SANDBOX=sandbox, ZARN_BUILD_DIR=build, ZARN_RUN_NO_BUILD="1")
        env.pop("DISPLAY", None)
        self.sandbox = sandbox
        self.lines = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            list(within) + [os.path.join(top, "tools", "run"), "--port", str(port)] + extra,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            env=env, start_new_session=True)
        self.killer = subprocess.Popen([sys.executable, "-c", KILLER, str(self.process.pid)],
                                       stdin=subprocess.PIPE, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode(errors="replace").rstrip("\r\n")
            with self.lock:
                self.lines.append(line)

    def output(self):
        with self.lock:
            return list(self.lines)

    def count(self, text):
        return sum(text in line for line in self.output())

    def wait_output(self, text, deadline_s, times=1):
        def seen():
            if self.process.poll() is not None and self.count(text) < times:
                raise Failure("tools/run ended (%s) before printing %r:\n%s"
                              % (self.process.returncode, text, "\n".join(self.output()[-40:])))
            return self.count(text) >= times
        try:
            wait_for("%r in the output of tools/run" % text, seen, deadline_s)
        except Failure as failure:
            raise Failure("%s\n%s" % (failure, "\n".join(self.output()[-40:])))

    def type(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    def stop(self):
        """SIGTERM, as Ctrl-C does; then nothing of the run may be left."""
        sid = self.process.pid
        # The end of input first: under --frontpanel the script waits for
        # sim/panel, which reads it, before it takes a signal.
        try:
            self.process.stdin.close()
        except OSError:
            pass
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
        try:
            self.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            raise Failure("tools/run did not end within 120 s of SIGTERM")
        left = wait_for_no_process_of(sid, self.sandbox, 60)
        self.killer.communicate(b"stopped")
        if left:
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            raise Failure("processes of tools/run left after it ended:\n"
                          + "\n".join("%d %s" % (pid, cmd) for pid, cmd in left.items()))


def processes_of(sid, sandbox):
    """Every process in the run's session or naming its sandbox."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        # After the name: state, ppid, pgrp, session.
        if fields[0] != "Z" and (int(fields[3]) == sid or sandbox in command):
            found[int(entry)] = command
    return found


def wait_for_no_process_of(sid, sandbox, deadline_s):
    end = time.monotonic() + deadline_s
    while True:
        left = processes_of(sid, sandbox)
        if not left or time.monotonic() > end:
            return left
        time.sleep(0.25)


class Bx3:
    """A controller's connection: signed requests, their framed answers."""

    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.buffer = b""
        self.signature = 1000
        self.notifications = []
        # Lines that came without their CR.
        self.bare_lines = []

    def close(self):
        self.socket.close()

    def _line(self, deadline):
        while b"\n" not in self.buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure("no whole answer line in time; have %r" % self.buffer)
            ready, _, _ = select.select([self.socket], [], [], remaining)
            if ready:
                chunk = self.socket.recv(65536)
                if not chunk:
                    raise Failure("the daemon closed the connection; have %r" % self.buffer)
                self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        if not line.endswith(b"\r"):
            self.bare_lines.append(line)
            return line.decode(errors="replace")
        return line[:-1].decode(errors="replace")

    def request(self, line, deadline_s=30):
        """The answer's lines, between "{<signature>" and "}"."""
        self.signature = self.signature % 9999 + 1
        signature = "%04d" % self.signature
        self.socket.sendall(("%s#%s\r\n" % (signature, line)).encode())
        deadline = time.monotonic() + deadline_s
        while True:
            got = self._line(deadline)
            if got == "{" + signature:
                break
            if got.startswith(NOTIFICATIONS):
                self.notifications.append(got)
        answer = []
        while True:
            got = self._line(deadline)
            if got == "}":
                return answer
            if got.startswith(NOTIFICATIONS):
                self.notifications.append(got)
            else:
                answer.append(got)

    def exchange(self, line, deadline_s=30, end="\r\n"):
        """The answer to a line sent as it is, signed or not: the lines
        that come before the answer of a signed request sent behind it
        (each connection's answers come in order)."""
        self.socket.sendall((line + end).encode())
        self.signature = self.signature % 9999 + 1
        sentinel = "%04d" % self.signature
        self.socket.sendall(("%s#GET /SYS.GitHash\r\n" % sentinel).encode())
        deadline = time.monotonic() + deadline_s
        answer = []
        while True:
            got = self._line(deadline)
            if got == "{" + sentinel:
                break
            if got.startswith(NOTIFICATIONS):
                self.notifications.append(got)
            else:
                answer.append(got)
        while True:
            got = self._line(deadline)
            if got == "}":
                return answer
            if got.startswith(NOTIFICATIONS):
                self.notifications.append(got)

    def wait_notification(self, pattern, deadline_s=30):
        """The first notification, kept or still to come, that matches."""
        deadline = time.monotonic() + deadline_s
        while True:
            for got in self.notifications:
                if pattern.match(got):
                    return got
            got = self._line(deadline)
            if got.startswith(NOTIFICATIONS):
                self.notifications.append(got)

    def value(self, path):
        answer = self.request("GET " + path)
        if len(answer) != 1 or "=" not in answer[0]:
            raise Failure("GET %s answered %r" % (path, answer))
        return answer[0].split("=", 1)[1]


def log_lines(sandbox):
    """The lines of core's log file, its older part's first."""
    lines = []
    for name in ("core.log.1", "core.log"):
        try:
            with open(os.path.join(sandbox, "log", name), errors="replace") as log:
                lines += log.read().splitlines()
        except OSError:
            pass
    return lines


def logged(sandbox, text):
    """Whether core's log file (either part of it) holds the text."""
    return any(text in line for line in log_lines(sandbox))


def control_at(path, command):
    """A command on a chassis's control socket; its reply."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as chassis:
        chassis.settimeout(30)
        chassis.connect(path)
        chassis.sendall((command + "\n").encode())
        reply = b""
        while not reply.endswith(b"\n"):
            chunk = chassis.recv(4096)
            if not chunk:
                break
            reply += chunk
    return reply.decode().strip()


def control(sandbox, command):
    return control_at(os.path.join(sandbox, "sim", "control.sock"), command)


def table_rows(readme, header):
    """The cells of each row of the README's table under that header line."""
    rows = []
    in_table = False
    with open(readme) as text:
        for line in text:
            if line.startswith(header):
                in_table = True
                continue
            if in_table and not line.startswith("|"):
                break
            if in_table and not line.startswith("|---"):
                rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
    if not rows:
        raise Failure("no table %r in %s" % (header, readme))
    return rows


def spans(cell):
    return re.findall(r"`([^`]+)`", cell)


def lines_to_try(readme):
    """The backquoted requests of the README's table of lines to try."""
    return [r for cells in table_rows(readme, "| Subsystem | BX3 lines to try |")
            for r in spans(cells[1]) if REQUEST.match(r)]


def line_form(form, request=""):
    """A line form as the README writes one: <request> is the request line,
    any other <placeholder> any text."""
    pattern = ""
    for piece in re.split(r"(<[^<>]+>)", form):
        if piece == "<request>":
            pattern += re.escape(request)
        elif piece.startswith("<") and piece.endswith(">"):
            pattern += ".*"
        else:
            pattern += re.escape(piece)
    return re.compile(pattern + r"\Z")


def answers_without_error(client, line):
    answer = client.request(line)
    errors = [got for got in answer if got.startswith(ERROR_PREFIXES)]
    if not answer or errors:
        raise Failure("%r answered %r" % (line, answer))
    return answer


def destination_sources(client):
    """The VIDEO layer's source of each destination, "I1", or "0" for none."""
    return client.value("/MEDIA/XP/VIDEO.DestinationConnectionStatus").split(";")


def wait_for_boards(client, slots):
    # The README's lines are for a chassis whose boards are all up.
    for slot in slots:
        wait_for(slot + " Operational",
                 lambda: client.value("/SYS/%s.Status" % slot) == "Operational", 180)


def banner(run):
    """The lines tools/run printed from "runs on the simulated chassis" to
    the empty line behind them."""
    def whole():
        lines = run.output()
        start = next(i for i, line in enumerate(lines) if "runs on the simulated chassis" in line)
        end = next((i for i in range(start + 1, len(lines)) if not lines[i].strip()), None)
        return end is not None and lines[start:end]
    return wait_for("the end of the banner", whole, 60)


def try_the_banner(run, port, program):
    """Every BX3 line the banner prints answers without an error (once the
    boards it names are up: each is tried until then), its control line
    seats a board, and its thermal line warms the CECU."""
    shown = banner(run)
    requests = [match.group(0).rstrip(",;") for line in shown
                for match in re.finditer(r"\b(?:GET|SET|CALL|MAN|OPEN|CLOSE) /\S*", line)]
    if not requests:
        raise Failure("no BX3 line in the banner:\n" + "\n".join(shown))
    print("walkthrough: the banner's lines: " + ", ".join(requests), flush=True)
    client = Bx3(port)
    for request in requests:
        last = []

        def works():
            last[:] = client.request(request)
            return last and not any(got.startswith(ERROR_PREFIXES) for got in last)
        try:
            wait_for("%s to answer without an error" % request, works, 180, 0.5)
        except Failure:
            raise Failure("the %s banner's %s answered %r" % (program, request, last))
    seat = [re.search(r"printf '([^']*)\\n' \| socat - UNIX-CONNECT:(\S+)", line) for line in shown]
    seat = [match for match in seat if match]
    if len(seat) != 1 or seat[0].group(2) != os.path.join(run.sandbox, "sim", "control.sock"):
        raise Failure("no control line for the chassis in the banner:\n" + "\n".join(shown))
    reply = control_at(seat[0].group(2), seat[0].group(1))
    if reply != "ok":
        raise Failure("the banner's %r answered %r (%s)" % (seat[0].group(1), reply, program))
    for line in shown:
        warm = re.search(r"echo (\d+) > (\S+)", line)
        if not warm:
            continue
        target = warm.group(2)
        if not target.startswith(run.sandbox + os.sep) or not os.path.exists(target):
            raise Failure("the banner's thermal line names %s, not a file of the sandbox" % target)
        with open(target) as zone:
            was = zone.read()
        with open(target, "w") as zone:
            zone.write(warm.group(1) + "\n")
        reading = "%.2f C" % (int(warm.group(1)) / 1000.0)
        wait_for("/SYS/CECU/HEALTH.Temperature0 at " + reading,
                 lambda: client.value("/SYS/CECU/HEALTH.Temperature0").startswith(reading), 120)
        # Cool again: a CECU in Error is no part of the other walkthroughs.
        with open(target, "w") as zone:
            zone.write(was)
    client.close()


def walk_the_bx3_lines(run, port, readme):
    client = Bx3(port)
    wait_for_boards(client, ("IB1", "IB2", "OB1", "OB2", "OB3"))
    wait_for("the extender's AVX ports",
             lambda: "n- /SYS/OB3/AVXPORT1" in client.request("GET /SYS/OB3"), 60)
    for line in lines_to_try(readme):
        answers_without_error(client, line)
    # A switch, and the layer's status shows it.
    answer = client.request("CALL /MEDIA/XP/VIDEO:switch(I1:O1)")
    if answer != ["mO /MEDIA/XP/VIDEO:switch=OK"]:
        raise Failure("the switch of I1 to O1 answered %r" % answer)
    wait_for("I1 on O1", lambda: destination_sources(client)[0] == "I1", 30)
    client.close()


def speak_bx3(run, port, readme):
    """The README's "Speaking BX3": each request of its table answers in the
    line forms the row gives, signatures frame as it says, and each example
    of the error table gives its error line."""
    client = Bx3(port)
    watcher = Bx3(port)
    wait_for_boards(client, ("IB1", "OB1"))
    for cells in table_rows(readme, "| Request | Answer |"):
        requests = [span for span in spans(cells[0]) if REQUEST.match(span)]
        forms = [span for span in spans(cells[1]) if not span.startswith(NOTIFICATIONS)]
        notified = [span for span in spans(cells[1]) if span.startswith(NOTIFICATIONS)]
        if not requests:
            raise Failure("a row of the BX3 table without a request: %r" % cells)
        for index, request in enumerate(requests):
            own = [forms[index]] if len(forms) == len(requests) > 1 else forms
            if notified:
                # A change: the value differs from the one set here first,
                # and a connection that opened the node hears of it.
                node = request.split(" ", 1)[1].split(".", 1)[0]
                answers_without_error(watcher, "OPEN " + node)
                answers_without_error(client, request.split("=", 1)[0] + "=walkthrough")
            answer = client.exchange(request)
            unmatched = [got for got in answer
                         if not any(line_form(form).match(got) for form in own)]
            if unmatched or bool(answer) != bool(own):
                raise Failure("%r answered %r; the README gives %r" % (request, answer, own))
            for form in notified:
                try:
                    watcher.wait_notification(line_form(form))
                except Failure:
                    raise Failure("no %r after %r; the connection that opened the node had %r"
                                  % (form, request, watcher.notifications[-10:]))
    # A bare LF ends a request too; every answer line ends in CR LF.
    if client.exchange("GET /SYS.GitHash", end="\n") != client.exchange("GET /SYS.GitHash"):
        raise Failure("a request ended by a bare LF is answered otherwise")
    # A signature frames the answer, an empty one too; a successful SERVICE
    # answers unframed.
    plain = client.exchange("GET /SYS")
    if client.exchange("12AF#GET /SYS") != ["{12AF"] + plain + ["}"]:
        raise Failure("12AF#GET /SYS is not GET /SYS framed by {12AF and }")
    if client.exchange("12AF#GET /SYS/UPDATE") != ["{12AF", "}"]:
        raise Failure("the signed empty listing of /SYS/UPDATE is not just its frame")
    if client.exchange("12AF#SERVICE") != client.exchange("SERVICE"):
        raise Failure("a signed SERVICE listing is framed")
    # ShowHidden: the connection's listings show the hidden /SYS/DEBUG.
    for switch, shown in (("1", True), ("0", False)):
        if client.exchange("SERVICE ShowHidden=" + switch) != []:
            raise Failure("SERVICE ShowHidden=%s answered" % switch)
        if ("n- /SYS/DEBUG" in client.exchange("GET /SYS")) != shown:
            raise Failure("after ShowHidden=%s GET /SYS %s /SYS/DEBUG"
                          % (switch, "lacks" if shown else "lists"))
    # Without "=" ShowHidden takes the value any connection gave last.
    for switch, shown in (("1", True), ("0", False)):
        if watcher.exchange("SERVICE ShowHidden=" + switch) != [] or \
                client.exchange("SERVICE ShowHidden") != []:
            raise Failure("SERVICE ShowHidden after another's ShowHidden=%s answered" % switch)
        if ("n- /SYS/DEBUG" in client.exchange("GET /SYS")) != shown:
            raise Failure("after another's ShowHidden=%s a bare ShowHidden's GET /SYS %s /SYS/DEBUG"
                          % (switch, "lacks" if shown else "lists"))
    errors = set()
    for cells in table_rows(readme, "| Error line | Given by |"):
        form = spans(cells[0])[0]
        examples, pending = [], []
        for span in spans(cells[1]):
            if REQUEST.match(span):
                pending.append(span)
                examples.append([span, None])
            elif span.startswith("%E"):
                for example in examples[len(examples) - len(pending):]:
                    example[1] = span
                pending = []
        if not examples:
            raise Failure("no example request for %r in the error table" % form)
        errors.add(form[:3])
        for request, text in examples:
            answer = client.exchange(request)
            if len(answer) != 1 or not line_form(form, request).match(answer[0]) or \
                    (text and not answer[0].endswith(" " + text)):
                raise Failure("%r answered %r; the README gives %r %s"
                              % (request, answer, form, text or ""))
    # A line too long is answered cut at 8191 characters.
    too_long = "SET /MANAGEMENT/LABEL.DeviceLabel=" + "x" * 8200
    if client.exchange(too_long) != ["-E %s %%E009: Command too long" % too_long[:8191]]:
        raise Failure("a request line of %d characters is not answered %%E009" % len(too_long))
    if errors != set(ERROR_PREFIXES):
        raise Failure("the error table shows %r, not every error line" % sorted(errors))
    if client.bare_lines or watcher.bare_lines:
        raise Failure("answer lines without CR: %r" % (client.bare_lines + watcher.bare_lines)[:5])
    watcher.close()
    client.close()


def update_ib1(client, steps, statuses):
    """Updates IB1 until it is Operational again and BoardUpdateStatus reads
    the given one; each status read on the way must be one of statuses."""
    answer = client.request("CALL /SYS/IB1/DEBUG:updateFirmware()")
    if answer != ["mO /SYS/IB1/DEBUG:updateFirmware="]:
        raise Failure("the update was refused: %r" % answer)
    seen = set()

    def finished():
        status = client.value("/SYS/UPDATE.BoardUpdateStatus")
        seen.add(status)
        if status not in statuses:
            raise Failure("BoardUpdateStatus read %r; the README gives %r" % (status, statuses))
        if client.value("/SYS/IB1.Status") == "Error":
            raise Failure("IB1 went to Error during its update; steps seen %r" % sorted(seen))
        return status == steps and client.value("/SYS/IB1.Status") == "Operational" and status
    wait_for("the update done at %s and IB1 Operational" % steps, finished, 300, 0.5)


def follow_a_board_update(run, port):
    """As the README follows it: the steps counted from "0 / 0" to "2/2", and
    a second update counted on, "2/4" to "4/4"."""
    client = Bx3(port)
    wait_for("IB1 Operational", lambda: client.value("/SYS/IB1.Status") == "Operational", 120)
    if client.value("/SYS/UPDATE.BoardUpdateStatus") != "0 / 0":
        raise Failure("BoardUpdateStatus before the first task: %r"
                      % client.value("/SYS/UPDATE.BoardUpdateStatus"))
    if client.request("OPEN /SYS/IB1/UPDATE") != ["o- /SYS/IB1/UPDATE"]:
        raise Failure("OPEN /SYS/IB1/UPDATE failed")
    update_ib1(client, "2/2", ("0 / 0", "0/2", "1/2", "2/2"))
    if not any(line.startswith("CHG /SYS/IB1/UPDATE.StepName=") for line in client.notifications):
        raise Failure("no CHG of the update's StepName: %r" % client.notifications[-10:])
    update_ib1(client, "4/4", ("2/2", "2/4", "3/4", "4/4"))
    client.close()


def a_dead_board(run, port):
    """A dead board stays in Connecting until the connection time-out puts
    it in Error; alive again, a reset brings it back."""
    client = Bx3(port)
    reply = control(run.sandbox, "board IB1 dead 1")
    if reply != "ok":
        raise Failure("board IB1 dead 1: %s" % reply)
    seen = []

    def in_error():
        status = client.value("/SYS/IB1.Status")
        if not seen or seen[-1] != status:
            seen.append(status)
        if "Connecting" in seen and status not in ("Connecting", "Error"):
            raise Failure("the dead IB1 went on from Connecting to %r" % status)
        return status == "Error"
    wait_for("the dead IB1 in Error", in_error, 300, 0.5)
    if "Connecting" not in seen:
        raise Failure("the dead IB1 was never seen Connecting: %r" % seen)
    wait_for("the connection time-out in the daemon's log",
             lambda: logged(run.sandbox, "Connection timeout (60 seconds) exceeded"), 60)
    reply = control(run.sandbox, "board IB1 dead 0")
    if reply != "ok":
        raise Failure("board IB1 dead 0: %s" % reply)
    answer = client.request("CALL /SYS/IB1:reset()")
    if answer != ["mO /SYS/IB1:reset="]:
        raise Failure("CALL /SYS/IB1:reset() answered %r" % answer)
    wait_for("IB1 Operational after its reset",
             lambda: client.value("/SYS/IB1.Status") == "Operational", 180, 0.5)
    client.close()


def revive_a_broken_board(run, port):
    client = Bx3(port)
    before = client.value("/SYS/UPDATE.BoardUpdateStatus")
    reply = control(run.sandbox, "board IB1 broken 1")
    if reply != "ok":
        raise Failure("board IB1 broken 1: %s" % reply)
    wait_for("IB1 away from Operational",
             lambda: client.value("/SYS/IB1.Status") != "Operational", 120, 0.1)
    wait_for("IB1 revived to Operational",
             lambda: client.value("/SYS/IB1.Status") == "Operational", 300, 0.5)
    after = client.value("/SYS/UPDATE.BoardUpdateStatus")
    if after == before:
        raise Failure("no revive step counted: BoardUpdateStatus stayed %r" % after)
    # The README sends a reader to the log for it.
    wait_for("the revive in the daemon's log (sandbox/log/core.log)",
             lambda: logged(run.sandbox, "Board is in FWP2 mode, queued to revive."), 60)
    client.close()


# The plain boards of core's frame: their link logs every request it sends,
# each with its signature, 0001 on, so a missing one is a lost line.
PLAIN_BOARDS = ("IB1", "IB2", "OB1", "OB2")
BOARD_REQUEST = re.compile(r": \d;(IB\d|OB\d);0x[0-9A-F]{8};< ([0-9A-F]{4})#(.*)$")
# More lines than a fresh namespace's unix datagram queue holds (10).
HELD_LINES = 100


def board_requests(sandbox):
    """{board: {signature: request}} of the requests the daemon logged."""
    found = {}
    for line in log_lines(sandbox):
        match = BOARD_REQUEST.search(line)
        if match:
            found.setdefault(match.group(1), {})[int(match.group(2), 16)] = match.group(3)
    return found


def log_reader_of(run):
    socket_path = os.path.join(run.sandbox, "dev", "log")
    readers = [pid for pid, command in processes_of(run.process.pid, run.sandbox).items()
               if "log-file" in command and "--socket " + socket_path in command]
    if len(readers) != 1:
        raise Failure("not one log reader at %s: %r" % (socket_path, readers))
    return readers[0], socket_path


def a_burst_while_the_reader_is_held(run):
    """The reader stopped, a burst sent as the daemon sends its lines (never
    waiting): the socket queues every line, and the file gets them all."""
    sandbox = run.sandbox
    reader, socket_path = log_reader_of(run)
    refused = 0
    os.kill(reader, signal.SIGSTOP)
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as sender:
            for index in range(HELD_LINES):
                try:
                    sender.sendto(b"<15>walkthrough: held line %03d" % index,
                                  socket.MSG_DONTWAIT, socket_path)
                except BlockingIOError:
                    refused += 1
    finally:
        os.kill(reader, signal.SIGCONT)
    if refused:
        raise Failure("the log socket of tools/run queued only %d of %d lines"
                      % (HELD_LINES - refused, HELD_LINES))
    wait_for("the %d held lines in the log file" % HELD_LINES,
             lambda: sum("walkthrough: held line" in line for line in log_lines(sandbox))
             == HELD_LINES, 60)


def every_line_logged(top, build, folder):
    """tools/run in a namespace of its own inside the suite's, whose unix
    datagram queue is left at 10, as on a machine nobody tuned: the daemon's
    log holds every line of its start and stop."""
    sandbox = os.path.join(folder, "sandbox")
    unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
    within = unshare + ["sh", "-c", 'ip link set lo up && echo "queue: $(cat '
                        '/proc/sys/net/unix/max_dgram_qlen)" && exec "$@"', "sh"]
    run = Run(top, build, sandbox, free_port(), [], within)
    try:
        run.wait_output("runs on the simulated chassis", 180)
        queue = next(line for line in run.output() if line.startswith("queue: "))
        if int(queue.split()[1]) >= HELD_LINES:
            raise Failure("tools/run's namespace %s: this check would show nothing" % queue)

        def initialised():
            logged = board_requests(sandbox)
            return all("OPEN /SYS/HEALTH" in logged.get(board, {}).values()
                       for board in PLAIN_BOARDS)
        wait_for("the boards' sessions to open /SYS/HEALTH in the log", initialised, 180)
        a_burst_while_the_reader_is_held(run)
    finally:
        run.stop()
    # Once the run has stopped, its closing lines too: each board's
    # signatures run from 0001 to its last without a gap.
    logged = board_requests(sandbox)
    for board in PLAIN_BOARDS:
        requests = logged[board]
        missing = sorted(set(range(1, max(requests) + 1)) - set(requests))
        if missing:
            raise Failure("the log lost %d of %s's %d requests: %s" % (
                len(missing), board, max(requests), ", ".join("%04X" % m for m in missing)))
    print("walkthrough: logged %d held lines and every request of %s" % (HELD_LINES, ", ".join(
        "%s (%d)" % (board, len(logged[board])) for board in PLAIN_BOARDS)), flush=True)


def owned_folder():
    """A folder in /tmp as the test programs make theirs
    (tests/support/OwnedFolder.h): locked while this lives, so that
    tools/test removes it only once this is gone."""
    folder = tempfile.mkdtemp(prefix="zarn-test-walkthroughs-", dir="/tmp")
    making = os.path.join(folder, "owner.lock.new")
    lock = os.open(making, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    fcntl.flock(lock, fcntl.LOCK_EX)
    os.write(lock, ("%d %s\n" % (os.getpid(), os.environ.get("ZARN_TEST_RUN", ""))).encode())
    os.rename(making, os.path.join(folder, "owner.lock"))
    return folder, lock


def started_and_killed(top, build, folder):
    """A walkthrough of its own starts tools/run; killed once the run
    answers, it must take the run along."""
    sandbox = os.path.join(folder, "sandbox")
    walkthrough = subprocess.Popen(
        [sys.executable, os.path.abspath(__file__), top, build, "--start-only", sandbox],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    seen = []
    for raw in walkthrough.stdout:
        seen.append(raw.decode(errors="replace").rstrip())
        if seen[-1].startswith("running "):
            break
    if not seen or not seen[-1].startswith("running "):
        walkthrough.wait()
        raise Failure("the walkthrough did not start tools/run:\n" + "\n".join(seen[-40:]))
    sid = int(seen[-1].split()[1])
    if not processes_of(sid, sandbox):
        raise Failure("no process of tools/run seen while it ran")
    walkthrough.kill()
    walkthrough.wait()
    walkthrough.stdout.close()
    left = wait_for_no_process_of(sid, sandbox, 150)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if left:
        raise Failure("processes of tools/run left after its walkthrough was killed:\n"
                      + "\n".join("%d %s" % (pid, cmd) for pid, cmd in left.items()))


def stopped_during_its_start(top, build, folder):
    """SIGTERM (as Ctrl-C) while tools/run is still starting: at its first
    process, once the daemon's namespace has its log socket, and at the
    banner, when the DNS-SD browse starts. Nothing it started may be left."""
    def a_first_process(run):
        return len(processes_of(run.process.pid, run.sandbox)) > 1

    def the_log_socket(run):
        return os.path.exists(os.path.join(run.sandbox, "dev", "log"))

    def the_banner(run):
        return run.count("runs on the simulated chassis") > 0

    for moment in (a_first_process, the_log_socket, the_banner):
        sandbox = os.path.join(folder, "sandbox-" + moment.__name__)
        run = Run(top, build, sandbox, free_port(), [])
        try:
            wait_for("%s of tools/run" % moment.__name__.replace("_", " "),
                     lambda: moment(run) or run.process.poll() is not None, 180, 0.01)
        finally:
            run.stop()
        print("walkthrough: stopped at %s, nothing left" % moment.__name__, flush=True)


def a_damaged_database(top, build, folder):
    """A database the daemon refuses: tools/run names the daemon's log and
    shows the Fatal line of that start, not a port in use."""
    sandbox = os.path.join(folder, "sandbox")
    os.makedirs(os.path.join(sandbox, "mnt", "config"))
    with open(os.path.join(sandbox, "mnt", "config", "db.sqlite3"), "wb") as database:
        database.write(b"not a database" * 1000)
    run = Run(top, build, sandbox, free_port(), [])
    try:
        wait_for("tools/run to end", lambda: run.process.poll() is not None, 180)
    finally:
        run.stop()
    output = run.output()
    log = os.path.join(sandbox, "log", "core.log")
    expected = ["tools/run: core ended before it answered; its log: " + log,
                "BOOT: Failed to init database"]
    if run.process.returncode != 1 or not all(any(text in line for line in output)
                                              for text in expected) or \
            any("in use?" in line for line in output):
        raise Failure("tools/run on a damaged database ended %s and said:\n%s"
                      % (run.process.returncode, "\n".join(output)))
    fatal = next(line for line in output if "its last Fatal line: " in line)
    if fatal.split("its last Fatal line: ", 1)[1] not in log_lines(sandbox):
        raise Failure("%r is no line of the daemon's log" % fatal)


def start_only(top, build, sandbox):
    """tools/run until it answers; then this waits to be killed."""
    run = Run(top, build, sandbox, free_port(), [])
    run.wait_output("runs on the simulated chassis", 180)
    print("running", run.process.pid, flush=True)
    while True:
        time.sleep(60)


def main():
    top, build = sys.argv[1], sys.argv[2]
    if sys.argv[3:4] == ["--start-only"]:
        return start_only(top, build, sys.argv[4])
    readme = os.path.join(top, "README.md")
    folder, _ = owned_folder()
    sandbox = os.path.join(folder, "sandbox")
    failures = 0
    try:
        if sys.argv[3:4] == ["--killed"]:
            started_and_killed(top, build, folder)
            stopped_during_its_start(top, build, folder)
            raise Done()
        if sys.argv[3:4] == ["--damaged"]:
            a_damaged_database(top, build, folder)
            raise Done()
        if sys.argv[3:4] == ["--log"]:
            every_line_logged(top, build, folder)
            raise Done()
        if sys.argv[3:4] == ["--banner"]:
            program = sys.argv[4]
            port = free_port()
            run = Run(top, build, sandbox, port, ["--program", program])
            try:
                run.wait_output("runs on the simulated chassis", 180)
                print("walkthrough: the banner of", program, flush=True)
                try_the_banner(run, port, program)
            finally:
                run.stop()
            raise Done()
        port = free_port()
        run = Run(top, build, sandbox, port, [])
        try:
            run.wait_output("runs on the simulated chassis", 180)
            # The banner last: the board it seats would count in
            # BoardUpdateStatus, were it updated.
            for step in (walk_the_bx3_lines, speak_bx3, follow_a_board_update, a_dead_board,
                         revive_a_broken_board, try_the_banner):
                print("walkthrough:", step.__name__, flush=True)
                if step in (walk_the_bx3_lines, speak_bx3):
                    step(run, port, readme)
                elif step is try_the_banner:
                    step(run, port, "core")
                else:
                    step(run, port)
        finally:
            run.stop()

        print("walkthrough: the front panel", flush=True)
        port = free_port()
        run = Run(top, build, sandbox, port, ["--frontpanel"])
        try:
            run.wait_output("runs on the simulated chassis", 180)
            run.wait_output("Keys: Up/Left", 120)
            lcd = os.path.join(sandbox, "sim", "lcd.txt")

            def lcd_text():
                try:
                    with open(lcd) as shown:
                        return shown.read()
                except OSError:
                    return ""

            def lcd_shows(text):
                return text in lcd_text()
            # The panel holds every key, Delete too, under its upgrade cover,
            # which is up while a seated board is still coming up.
            client = Bx3(port)
            wait_for("the boards settled (BoardUpdateInProgress false)",
                     lambda: client.value("/SYS/UPDATE.BoardUpdateInProgress") == "false", 180)
            # The panel hears the end of the update by its own CHG, which
            # may come after this client's: until then its cover is up over
            # the main menu and holds the Delete below.
            wait_for("MAIN MENU on the LCD, no upgrade cover",
                     lambda: lcd_shows("MAIN MENU") and "upgrading boards" not in lcd_text().lower(),
                     120)
            # Delete ends the program; tools/run starts it again.
            os.remove(lcd)
            run.type("\x1b[3~")
            run.wait_output("it starts again in a second", 60)
            run.wait_output("Keys: Up/Left", 120, times=2)
            wait_for("MAIN MENU on the restarted panel's LCD", lambda: lcd_shows("MAIN MENU"), 120)
            run.type("s1 d2 take\n")
            wait_for("I1 on O2 after s1 d2 take",
                     lambda: destination_sources(client)[1] == "I1", 60)
            client.close()
        finally:
            run.stop()
    except Done:
        pass
    except Failure as failure:
        print("FAILED:", failure, flush=True)
        failures = 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("%d passed, %d failed" % (1 - failures, failures))
    return failures


if __name__ == "__main__":
    sys.exit(main())
