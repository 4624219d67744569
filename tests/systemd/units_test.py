#!/usr/bin/env python3
"""The systemd units as the device build installs them, read where the
build renders them (its systemd/ folder).

    units_test.py dependencies UNIT_DIR
    units_test.py verify UNIT_DIR STAGE INSTALL_DIR

dependencies: starting a unit pulls in no daemon that a frame running the
unit does not run. A unit pulls in what its Wants=, Requires=, BindsTo=,
Requisite= and Upholds= name, and every unit whose [Install] WantedBy=,
RequiredBy= or UpheldBy= names it (once enabled), and so on. The panel runs
on both frames, so it pulls in neither daemon; each frame enables its own.

verify: in a staged root (STAGE, made anew) that holds every unit where the
install puts it (INSTALL_DIR, e.g. /usr/lib/systemd/system), stand-ins for
the programs and the few targets the units name, `systemd-analyze verify`
passes over every unit without a word. It reads the staged files only; its
own scratch files go to a /run of its own. Exit status 77 (skipped) without
systemd-analyze or a mount namespace to run it in; under CI (CI set, as
.ci/run does), whose packages bring systemd-analyze, that fails instead.
"""

import os
import re
import shutil
import subprocess
import sys

# The frames each unit's program runs on.
FRAMES = {
    "core.service": {"16-slot"},
    "coresf.service": {"4-slot"},
    "frontpanel.service": {"16-slot", "4-slot"},
}
DAEMONS = {"core.service", "coresf.service"}
PULLS = ("Wants", "Requires", "BindsTo", "Requisite", "Upholds")
PULLED_BY = ("WantedBy", "RequiredBy", "UpheldBy")
# Named by the units or added by the default dependencies of a service.
TARGETS = ("sysinit.target", "basic.target", "shutdown.target", "local-fs.target",
           "network.target", "multi-user.target")
SKIPPED = 77


def parse(text):
    """{(section, key): [values]} of a unit file; an empty assignment resets."""
    entries = {}
    section = ""
    for line in text.replace("\\\n", " ").split("\n"):
        line = line.strip()
        if not line or line.startswith(("#", ";")):
            continue
        heading = re.match(r"^\[(.+)\]$", line)
        if heading:
            section = heading.group(1)
            continue
        key, _, value = line.partition("=")
        values = entries.setdefault((section, key.strip()), [])
        if not value.strip():
            values.clear()
        values.extend(value.split())
    return entries


def pulled_in(units):
    """{unit: the units that starting it starts too}, transitively."""
    direct = {name: set() for name in units}
    for name, entries in units.items():
        for key in PULLS:
            direct[name] |= set(entries.get(("Unit", key), []))
        for key in PULLED_BY:
            for wanting in entries.get(("Install", key), []):
                direct.setdefault(wanting, set()).add(name)
    closure = {}
    for name in units:
        seen, todo = set(), list(direct[name])
        while todo:
            unit = todo.pop()
            if unit not in seen:
                seen.add(unit)
                todo.extend(direct.get(unit, ()))
        closure[name] = seen
    return closure


def misfits(units):
    """The (unit, daemon) pairs where starting the unit starts a daemon of
    another frame, and the units of no known frame."""
    found = []
    for name, pulled in sorted(pulled_in(units).items()):
        if name not in FRAMES:
            found.append("%s: runs on no frame this test knows" % name)
            continue
        for daemon in sorted(pulled & DAEMONS):
            if not FRAMES[name] <= FRAMES[daemon]:
                found.append("%s pulls in %s, which the %s frame does not run" %
                             (name, daemon, ", ".join(sorted(FRAMES[name] - FRAMES[daemon]))))
    return found


# The rule itself, on unit sets whose answer is known.
RULE_CASES = [
    ("the panel wanting both daemons",
     {"frontpanel.service": "[Unit]\nWants=core.service coresf.service\n",
      "core.service": "", "coresf.service": ""},
     ["frontpanel.service pulls in core.service, which the 4-slot frame does not run",
      "frontpanel.service pulls in coresf.service, which the 16-slot frame does not run"]),
    ("a daemon enabled by the panel's start",
     {"frontpanel.service": "[Unit]\nAfter=coresf.service\n", "core.service": "",
      "coresf.service": "[Install]\nWantedBy=frontpanel.service\n"},
     ["frontpanel.service pulls in coresf.service, which the 16-slot frame does not run"]),
    ("a daemon wanting the panel, the panel only ordered after it",
     {"frontpanel.service": "[Unit]\nAfter=core.service\nWants=network.target\n",
      "core.service": "[Unit]\nWants=frontpanel.service\n[Install]\nWantedBy=multi-user.target\n",
      "coresf.service": ""},
     []),
    ("a wish taken back by an empty assignment",
     {"frontpanel.service": "[Unit]\nWants=core.service\nWants=\n", "core.service": "",
      "coresf.service": ""},
     []),
]


def read_units(directory):
    units = {}
    for name in sorted(os.listdir(directory)):
        if name.endswith((".service", ".target", ".socket", ".timer", ".path")):
            with open(os.path.join(directory, name)) as unit:
                units[name] = parse(unit.read())
    return units


def dependencies(unit_dir):
    failures = []
    for case, texts, expected in RULE_CASES:
        got = misfits({name: parse(text) for name, text in texts.items()})
        if got != expected:
            failures.append("rule, %s: %s, expected %s" % (case, got, expected))
    units = read_units(unit_dir)
    for name in sorted(set(FRAMES) - set(units)):
        failures.append("%s: not rendered into %s" % (name, unit_dir))
    failures += misfits(units)
    for failure in failures:
        print(failure)
    print("units: %d failures among %d units" % (len(failures), len(units)))
    return 1 if failures else 0


def program_paths(entries):
    """What the staged root must hold for the units: programs, folders, files."""
    programs, folders, files = set(), set(), set()
    for (section, key), values in entries.items():
        if section != "Service" or not values:
            continue
        if key.startswith("Exec"):
            programs.add(values[0].lstrip("-@:+!"))
        elif key == "WorkingDirectory":
            folders.add(values[0].lstrip("-"))
        elif key == "EnvironmentFile":
            files.add(values[0].lstrip("-"))
    return programs, folders, files


def stage_root(unit_dir, stage, install_dir):
    shutil.rmtree(stage, ignore_errors=True)
    units_there = os.path.join(stage, install_dir.lstrip("/"))
    targets_there = os.path.join(stage, "usr/lib/systemd/system")
    os.makedirs(units_there)
    os.makedirs(targets_there, exist_ok=True)
    units = read_units(unit_dir)
    for name in units:
        shutil.copy(os.path.join(unit_dir, name), units_there)
    for target in TARGETS:
        with open(os.path.join(targets_there, target), "w") as unit:
            unit.write("[Unit]\nDescription=%s\n" % target)
    for entries in units.values():
        programs, folders, files = program_paths(entries)
        for folder in folders:
            os.makedirs(os.path.join(stage, folder.lstrip("/")), exist_ok=True)
        for path in programs | files:
            staged = os.path.join(stage, path.lstrip("/"))
            os.makedirs(os.path.dirname(staged), exist_ok=True)
            with open(staged, "w") as stand_in:
                stand_in.write("#!/bin/sh\n" if path in programs else "")
            if path in programs:
                os.chmod(staged, 0o755)
    return sorted(units)


def private_run():
    """The unshare command that gives systemd-analyze a /run of its own."""
    unshare = shutil.which("unshare")
    if unshare is None:
        return None
    for switches in (["--mount"], ["--map-root-user", "--mount"]):
        probe = subprocess.run([unshare] + switches + ["sh", "-c", "mount -t tmpfs tmpfs /run"],
                               capture_output=True, check=False)
        if probe.returncode == 0:
            return [unshare] + switches
    return None


def cannot_check(reason):
    if os.environ.get("CI"):
        print("cannot check under CI: " + reason)
        return 1
    print("skipped: " + reason)
    return SKIPPED


def verify(unit_dir, stage, install_dir):
    analyze = shutil.which("systemd-analyze")
    if analyze is None:
        return cannot_check("systemd-analyze is not installed")
    unshare = private_run()
    if unshare is None:
        return cannot_check("no mount namespace for a /run of its own")
    names = stage_root(unit_dir, stage, install_dir)
    if not names:
        print("no units in %s" % unit_dir)
        return 1
    script = 'mount -t tmpfs tmpfs /run && exec "$@"'
    command = unshare + ["sh", "-c", script, "sh", analyze, "verify", "--root=" + stage,
                         "--man=no", "--recursive-errors=yes"] + names
    environment = dict(os.environ, HOME=stage, XDG_RUNTIME_DIR=os.path.join(stage, "run"),
                       SYSTEMD_LOG_COLOR="0")
    result = subprocess.run(command, capture_output=True, text=True, env=environment,
                            cwd=stage, timeout=300, check=False)
    said = (result.stdout + result.stderr).strip()
    print("systemd-analyze verify %s: status %d" % (" ".join(names), result.returncode))
    if said:
        print(said)
    if result.returncode != 0 or said:
        return 1
    shutil.rmtree(stage, ignore_errors=True)
    return 0


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "dependencies":
        return dependencies(arguments[1])
    if len(arguments) == 4 and arguments[0] == "verify":
        return verify(*arguments[1:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
