#!/usr/bin/env python3
"""Writes the CTest entries of one GoogleTest program: one entry per group of tests of a suite.

    gtest_groups.py <program> <ctest file> <label> <group size> <working folder> [<apart>]
                    [<seconds file>] [<alone>]

Each entry runs one process over a group of at most <group size> tests of one suite, named
one by one in --gtest_filter, in the order the program lists them. Starting a test program
built with the sanitizers and ending it (the leak check) takes about a second of processor
time, more than most tests: with a process per test, that was most of a test run. A group
keeps the start-ups few while ctest -j still spreads the groups over the processors. The entry is named after the program and the suite
("win32_tests.Registry", or "win32_tests.Registry:2" for its second group when it has more:
programs may share a suite's name); a failing test is named in the entry's output
("[  FAILED  ] Registry.Test"), and a crash comes after the "[ RUN      ]" line of the test
that crashed. An entry of one test is named after it ("win32_tests.Registry.Test").
<apart> names suites, separated by commas, whose every test has an entry of its own: tests
that need a fresh process.

<alone> is a regular expression: a test whose whole name ("Suite.Test") it finds also gets an
entry of its own, so that a run can leave it out by name (ctest -E), as the ThreadSanitizer run
does with the tests that play movies through GStreamer.

<seconds file> (tests/test_seconds.txt, written by scripts/test_seconds.py) holds what the
longer tests took in an earlier run. A group also ends before it would pass GROUP_SECONDS, and
each entry's COST is its tests' seconds, so that ctest -j starts the longest first and none is
left running alone at the end; a test the file does not name counts as short.
"""

import re
import subprocess
import sys

# A test that hangs is stopped at last; on a busy two-core machine a test that takes 20 s
# alone was seen to take 300, so each test of a group adds to its bound.
TIMEOUT_BASE = 600
TIMEOUT_PER_TEST = 300

# A test the seconds file does not name, and the longest a group grows to (seconds on two busy
# cores) unless its first test alone is longer.
SHORT_TEST_SECONDS = 0.2
GROUP_SECONDS = 30.0


def list_tests(program, folder):
    """The program's tests as (suite, [test names]) in the order it runs them."""
    listing = subprocess.run([program, "--gtest_list_tests"], cwd=folder, check=True,
                             stdout=subprocess.PIPE, timeout=120, text=True).stdout
    suites = []
    for line in listing.splitlines():
        # Parameters are shown after a '#': "Name/0  # GetParam() = 3".
        name = line.split("#", 1)[0].rstrip()
        if not name:
            continue
        if not line.startswith(" "):
            suites.append((name.rstrip("."), []))
        elif suites:
            suites[-1][1].append(name.strip())
    return suites


def read_seconds(path, label):
    """What each test of the program took in the run the file was written from."""
    seconds = {}
    try:
        with open(path, encoding="utf-8") as lines:
            for line in lines:
                fields = line.split()
                if len(fields) == 3 and fields[0] == label:
                    try:
                        seconds[fields[1]] = float(fields[2])
                    except ValueError:
                        pass
    except OSError:
        pass
    return seconds


def split(names, size, seconds):
    """names in groups of at most size tests and, past their first test, GROUP_SECONDS."""
    groups = []
    total = 0.0
    for name in names:
        took = seconds.get(name, SHORT_TEST_SECONDS)
        if not groups or len(groups[-1]) >= size or total + took > GROUP_SECONDS:
            groups.append([])
            total = 0.0
        groups[-1].append(name)
        total += took
    return groups


def bracket(text):
    """text as one CMake argument, whatever it holds."""
    equals = "="
    while f"]{equals}]" in text:
        equals += "="
    return f"[{equals}[{text}]{equals}]"


def main():
    program, ctest_file, label, size, folder = sys.argv[1:6]
    apart = set(filter(None, sys.argv[6].split(","))) if len(sys.argv) > 6 else set()
    seconds = read_seconds(sys.argv[7], label) if len(sys.argv) > 7 else {}
    alone = re.compile(sys.argv[8]) if len(sys.argv) > 8 and sys.argv[8] else None
    size = max(1, int(size))
    lines = []
    for suite, tests in list_tests(program, folder):
        names = [f"{suite}.{test}" for test in tests
                 if not (test.startswith("DISABLED_") or suite.startswith("DISABLED_"))]
        if suite in apart:
            groups = [[name] for name in names]
        else:
            kept = [name for name in names if alone and alone.search(name)]
            groups = split([name for name in names if name not in kept], size, seconds)
            groups += [[name] for name in kept]
        for number, group in enumerate(groups, 1):
            if len(group) == 1:
                entry = f"{label}.{group[0]}"
            else:
                entry = f"{label}.{suite}" if len(groups) == 1 else f"{label}.{suite}:{number}"
            lines.append(f"add_test({bracket(entry)} {bracket(program)} "
                         f"{bracket('--gtest_filter=' + ':'.join(group))})")
            # The longer groups start first (ctest -j orders by COST when it has no times of
            # its own from an earlier run in this folder).
            cost = sum(seconds.get(name, SHORT_TEST_SECONDS) for name in group)
            lines.append(f"set_tests_properties({bracket(entry)} PROPERTIES "
                         f"WORKING_DIRECTORY {bracket(folder)} LABELS {bracket(label)} "
                         f"TIMEOUT {TIMEOUT_BASE + TIMEOUT_PER_TEST * len(group)} "
                         f"COST {cost:.1f})")
    with open(ctest_file, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
