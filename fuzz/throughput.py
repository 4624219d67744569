#!/usr/bin/env python3
"""Executions per second of a fuzz target's bounded run.

    fuzz/throughput.py [-b build-fuzz] [-r 5] [-c CPU] TEST BINARY...

Runs the command of the ctest TEST (e.g. fuzz.bx3.bounded, as configured in
the build directory -b) with each BINARY in turn in its place, ROUNDS times
in alternation, so that the load of a shared machine falls on all of them
alike: each time into a fresh, empty work directory, pinned to one core
(taskset), once with the test's -runs and once with -runs=1 (start-up, the
seeds and the exit leak check alone). Prints each run and the medians: the
executions per second of the whole run (wall time and CPU time, user plus
system of the process and its children), and per input without the fixed
cost of the one-run: (runs - 1) / (time of the run - time of the one-run).
Run it from the top of the source tree.
"""

import argparse
import json
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def test_command(build, test):
    shown = subprocess.run(
        ["ctest", "--test-dir", build, "--show-only=json-v1", "-R", "^" + re.escape(test) + "$"],
        check=True, capture_output=True, text=True).stdout
    tests = json.loads(shown)["tests"]
    if len(tests) != 1:
        sys.exit("no test " + test + " in " + build)
    return tests[0]["command"]


def measure(command, binary, runs, work, cpu):
    """One run: (wall seconds, CPU seconds of the process and its children)."""
    line = []
    for argument in command:
        if argument.endswith("_fuzzer") and os.path.isfile(argument):
            argument = binary
        elif argument.startswith("-runs="):
            argument = "-runs=%d" % runs
        elif argument.startswith("-artifact_prefix="):
            argument = "-artifact_prefix=" + work + "/"
        line.append(argument)
    # The first directory is where new inputs go: a fresh one every time.
    first = next(i for i, a in enumerate(line) if a.startswith("/") and os.path.isdir(a))
    line[first] = work
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run(["taskset", "-c", str(cpu)] + line,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit(binary + " failed:\n" + done.stderr.decode(errors="replace")[-2000:])
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def rate(count, seconds):
    # Under load the one-run can take as long as the whole run.
    return count / seconds if seconds > 0 else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-b", "--build", default="build-fuzz")
    parser.add_argument("-r", "--rounds", type=int, default=5)
    parser.add_argument("-c", "--cpu", type=int, default=os.cpu_count() - 1)
    parser.add_argument("test")
    parser.add_argument("binaries", nargs="+")
    options = parser.parse_args()

    command = test_command(options.build, options.test)
    runs = int(next(a for a in command if a.startswith("-runs="))[len("-runs="):])
    results = {binary: {"run": [], "one": []} for binary in options.binaries}
    for round_ in range(options.rounds):
        for binary in options.binaries:
            for kind, count in (("run", runs), ("one", 1)):
                with tempfile.TemporaryDirectory() as work:
                    results[binary][kind].append(
                        measure(command, binary, count, work, options.cpu))
            wall, cpu = results[binary]["run"][-1]
            print("round %d  %-50s %6.2f s wall %6.2f s CPU  load %.1f" %
                  (round_ + 1, binary, wall, cpu, os.getloadavg()[0]), flush=True)

    print("\n%-50s %12s %12s %12s %12s" %
          ("runs=%d" % runs, "run/s wall", "per CPU-s", "input/s wall", "per CPU-s"))
    for binary, result in results.items():
        wall = statistics.median(w for w, _ in result["run"])
        cpu = statistics.median(c for _, c in result["run"])
        wall_one = statistics.median(w for w, _ in result["one"])
        cpu_one = statistics.median(c for _, c in result["one"])
        print("%-50s %12.0f %12.0f %12.0f %12.0f" %
              (binary, rate(runs, wall), rate(runs, cpu), rate(runs - 1, wall - wall_one),
               rate(runs - 1, cpu - cpu_one)))


if __name__ == "__main__":
    main()
