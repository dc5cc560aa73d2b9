#!/usr/bin/env python3
"""Writes the CTest entries of one GoogleTest program: one entry per group of tests of a suite.

    gtest_groups.py <program> <ctest file> <label> <group size> <working folder> [<apart>]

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
"""

import subprocess
import sys

# A test that hangs is stopped at last; on a busy two-core machine a test that takes 20 s
# alone was seen to take 300, so each test of a group adds to its bound.
TIMEOUT_BASE = 600
TIMEOUT_PER_TEST = 300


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


def bracket(text):
    """text as one CMake argument, whatever it holds."""
    equals = "="
    while f"]{equals}]" in text:
        equals += "="
    return f"[{equals}[{text}]{equals}]"


def main():
    program, ctest_file, label, size, folder = sys.argv[1:6]
    apart = set(filter(None, sys.argv[6].split(","))) if len(sys.argv) > 6 else set()
    size = max(1, int(size))
    lines = []
    for suite, tests in list_tests(program, folder):
        names = [f"{suite}.{test}" for test in tests
                 if not (test.startswith("DISABLED_") or suite.startswith("DISABLED_"))]
        if suite in apart:
            groups = [[name] for name in names]
        else:
            groups = [names[i:i + size] for i in range(0, len(names), size)]
        for number, group in enumerate(groups, 1):
            if len(group) == 1:
                entry = f"{label}.{group[0]}"
            else:
                entry = f"{label}.{suite}" if len(groups) == 1 else f"{label}.{suite}:{number}"
            lines.append(f"add_test({bracket(entry)} {bracket(program)} "
                         f"{bracket('--gtest_filter=' + ':'.join(group))})")
            # The larger groups start first (ctest -j orders by COST when it has no times of
            # an earlier run), so that none is left running alone at the end.
            lines.append(f"set_tests_properties({bracket(entry)} PROPERTIES "
                         f"WORKING_DIRECTORY {bracket(folder)} LABELS {bracket(label)} "
                         f"TIMEOUT {TIMEOUT_BASE + TIMEOUT_PER_TEST * len(group)} "
                         f"COST {len(group)})")
    with open(ctest_file, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
