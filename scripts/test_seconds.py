#!/usr/bin/env python3
"""Writes tests/test_seconds.txt from the logs of earlier test runs.

    scripts/test_seconds.py <LastTest.log> [<LastTest.log> ...]

Each line of the file is "<program> <Suite.Test> <seconds>" for a test that took half a second
or more (cmake/gtest_groups.py takes the others as short). Give it the logs of a whole run on
two cores (build-asan/Testing/Temporary/LastTest.log, and build-tsan's): ctest keeps the
output of every test there. The times only order and split the groups, so a file some runs
old still serves; a test it does not name counts as short.
"""

import os
import re
import sys

OK = re.compile(r"^\[       OK \] (\S+) \((\d+) ms\)$")
COMMAND = re.compile(r'^Command: "([^"]+)"')
SHORTEST = 0.5


def main():
    seconds = {}
    for log in sys.argv[1:]:
        program = None
        with open(log, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                line = line.rstrip("\n")
                command = COMMAND.match(line)
                if command:
                    program = os.path.basename(command.group(1))
                    continue
                ok = OK.match(line)
                if ok and program:
                    seconds[(program, ok.group(1))] = int(ok.group(2)) / 1000.0
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(top, "tests", "test_seconds.txt"), "w", encoding="utf-8") as out:
        out.write("# Written by scripts/test_seconds.py from a whole run on two cores: the seconds "
                  "of each test\n# that took half a second or more. cmake/gtest_groups.py "
                  "groups and orders the tests by them.\n")
        for (program, test), value in sorted(seconds.items()):
            if value >= SHORTEST:
                out.write(f"{program} {test} {value:.1f}\n")


if __name__ == "__main__":
    main()
