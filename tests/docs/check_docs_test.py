#!/usr/bin/env python3
"""tools/check-docs over tests/docs/broken.md: each kind of broken name is
found on its own line, with its own message, and nothing on the page that
does exist is named.

    tests/docs/check_docs_test.py TOP
"""

import os
import subprocess
import sys
import unittest

TOP = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                      os.path.join(os.path.dirname(__file__), "..", ".."))
PAGE = "tests/docs/broken.md"

# (kind, the broken text as the page has it, what check-docs says of it)
CASES = [
    ("path", "`src/nowhere/Nothing.cpp`", "`src/nowhere/Nothing.cpp`: no such path"),
    ("script", "`tools/nothing`", "`tools/nothing`: no such script"),
    ("switch", "`tools/run --no-such-switch`",
     "`tools/run --no-such-switch`: tools/run has no --no-such-switch"),
    ("env switch", "ZARN_NO_SUCH_SWITCH=1",
     "ZARN_NO_SUCH_SWITCH: named in no tool, CMake file or source"),
    ("label", "-L nosuchlabel", "label `nosuchlabel`: no CMake file sets it"),
    ("benchmark program", "`build/bench/bench_nothing`",
     "`build/bench/bench_nothing`: no benchmark bench_nothing in bench/"),
    ("benchmark", "`BM_NoSuchBenchmark`",
     "`BM_NoSuchBenchmark`: no benchmark BM_NoSuchBenchmark in bench/"),
    ("link", "(../../docs/nolink.md)", "link ../../docs/nolink.md: no such file"),
    ("heading", "(../../README.md#no-such-heading)",
     "link ../../README.md#no-such-heading: no such heading"),
    ("link out of the tree", "(../../../elsewhere.md)",
     "link ../../../elsewhere.md: outside the tree"),
    ("image", "(../frontpanel/reference/nope.png)",
     "image ../frontpanel/reference/nope.png: no such file"),
    ("HTML image", '<img src="nope.png"', "image nope.png: no such file"),
    ("file name in a span", "`NoSuchFile.cpp`", "NoSuchFile.cpp: no such file"),
    ("file name in the prose", "prose: NoSuchHeader.h", "NoSuchHeader.h: no such file"),
    ("program of the build", "`build/src/daemon/nocore`",
     "`build/src/daemon/nocore`: not made by the build"),
    ("folder of the build", "`build/src/nowhere/`", "`build/src/nowhere/`: not made by the build"),
    ("build folder", "`build-nosuch/`", "`build-nosuch/`: not made by the build"),
    ("file of the sandbox", "`sandbox/sim/nope.log`",
     "`sandbox/sim/nope.log`: not made in the sandbox"),
]


def run_check():
    result = subprocess.run([os.path.join(TOP, "tools", "check-docs"), TOP, PAGE],
                            capture_output=True, text=True, check=False)
    return result.returncode, result.stdout.splitlines()


class BrokenPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(TOP, PAGE)) as page:
            cls.lines = page.read().split("\n")
        cls.status, cls.output = run_check()

    def line_of(self, text):
        found = [n for n, line in enumerate(self.lines, 1) if text in line]
        self.assertEqual(len(found), 1, "%r should stand on one line of the page" % text)
        return found[0]

    def test_each_kind_is_found_where_it_stands(self):
        for kind, text, message in CASES:
            with self.subTest(kind=kind):
                self.assertIn("%s:%d: %s" % (PAGE, self.line_of(text), message), self.output)

    def test_names_nothing_else_and_fails(self):
        expected = {"%s:%d: %s" % (PAGE, self.line_of(text), message)
                    for _, text, message in CASES}
        self.assertEqual(set(self.output[:-1]) - expected, set())
        self.assertEqual(self.output[-1], "check-docs: %d names that do not exist" % len(CASES))
        self.assertEqual(self.status, 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
