#!/usr/bin/env python3
"""Every descriptor the programs open is close-on-exec.

    close-on-exec.py <folder or file>...

Reads the C++ files under the folders (and the files named) and names each call that makes a
descriptor without its close-on-exec flag: open, socket, accept4, pipe2,
eventfd and the other flagged calls without a CLOEXEC in their arguments,
fopen without "e" in its mode, and the calls that have no such flag at all
(pipe, accept, dup, epoll_create, inotify_init, creat). A child program
started by the daemon would otherwise hold its listeners and connections.
A call whose flags come from its caller passes when its line says so:
"// close-on-exec: <why>".
"""

import os
import re
import sys

# The calls whose arguments must name a CLOEXEC flag.
FLAGGED = ("open", "openat", "socket", "socketpair", "accept4", "pipe2", "eventfd",
           "timerfd_create", "signalfd", "epoll_create1", "inotify_init1", "memfd_create",
           "posix_openpt", "dup3", "mkostemp")
# The calls that cannot set it.
UNFLAGGED = ("pipe", "accept", "dup", "epoll_create", "inotify_init", "creat", "mkstemp")
NAMES = "|".join(sorted(FLAGGED + UNFLAGGED + ("fopen", "fcntl"), key=len, reverse=True))
# Names that members share (DeviceFile::open, a socket member): unqualified,
# they are the system's call only with the system's flags among the arguments.
SHARED = {"open": r"\bO_[A-Z]", "openat": r"\bO_[A-Z]", "socket": r"\bAF_[A-Z]"}
# A call of the function itself or as ::name or std::name; not X::name, a
# member or a declaration.
CALL = re.compile(r"(?<![\w.>:])((?:std)?::)?(%s)\s*\(" % NAMES)
DECLARATION = re.compile(r"\b(int|bool|void|auto)\s+$")
WAIVER = "// close-on-exec:"
# Flags kept in a variable are looked for this many lines above the call.
FLAGS_ABOVE = 3


def arguments(text, start):
    """The text between the call's parentheses, from the one at start."""
    depth = 0
    for at in range(start, len(text)):
        if text[at] == "(":
            depth += 1
        elif text[at] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:at]
    return text[start + 1:]


def without_comments(text):
    """Comments and string contents blanked, newlines kept; strings stay quoted."""
    def blank(match):
        part = match.group(0)
        if part.startswith('"'):
            return part
        return re.sub(r"[^\n]", " ", part)
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', blank, text, flags=re.S)


def findings(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        original = source.read()
    text = without_comments(original)
    lines = original.split("\n")
    found = []
    for match in CALL.finditer(text):
        qualified, name = match.group(1), match.group(2)
        line = text.count("\n", 0, match.start()) + 1
        if WAIVER in lines[line - 1] or DECLARATION.search(text[:match.start()]):
            continue
        args = arguments(text, match.end() - 1)
        if name in SHARED and not qualified and not re.search(SHARED[name], args):
            continue
        above = "\n".join(text.split("\n")[max(0, line - 1 - FLAGS_ABOVE):line - 1])
        if name in UNFLAGGED:
            problem = "cannot set close-on-exec"
        elif name == "fopen":
            mode = re.search(r',\s*"([^"]*)"\s*$', args)
            problem = None if mode and "e" in mode.group(1) else 'mode without "e"'
        elif name == "fcntl":
            problem = "F_DUPFD without CLOEXEC" if re.search(r"\bF_DUPFD\b", args) else None
        else:
            flags = args if re.search(r"\b[A-Z_]+CLOEXEC\b|\bO_[A-Z]", args) else above + args
            problem = None if "CLOEXEC" in flags else "no CLOEXEC flag"
        if problem:
            found.append("%s:%d: %s(): %s" % (path, line, name, problem))
    return found


def main():
    found = []
    for folder in sys.argv[1:]:
        if os.path.isfile(folder):
            found += findings(folder)
        for directory, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    found += findings(os.path.join(directory, name))
    for finding in found:
        print(finding)
    if found:
        print("close-on-exec: %d descriptors without close-on-exec" % len(found))
        return 1
    print("close-on-exec: every descriptor is close-on-exec")
    return 0


if __name__ == "__main__":
    sys.exit(main())
