#!/usr/bin/env python3
# scripts/check_units.py
#
# Every source compiles on its own, with GCC and with clang. The checked builds compile the
# tree in unity batches beside a precompiled standard library, so a source that forgets an
# include still compiles there when a neighbour in its batch, or the precompiled header, brings
# it in; a developer's build (a unit per source) or another compiler then fails. This check
# compiles each source alone, without a precompiled header, syntax only (no code is made, which
# is most of a compile's time), with the compile commands of a build configured for it
# (build-units/, GCC, no unity, no precompiled header).
#
# Which sources: all of them with --all; otherwise those changed since the commit named in
# .ci/units_checked (the last tree every source was checked in), with every source that
# includes a changed header of the tree, directly or not. --all records the commit it checked
# there when every source passed, so the next run checks only what came since. Where that
# commit is not in the clone, the sources changed by the last commit are checked.
#
# Usage: check_units.py [--all] [--jobs N] [--compilers g++,clang++]
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-units")
MARK = os.path.join(ROOT, ".ci", "units_checked")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_ENDINGS = (".cpp", ".cc", ".c")
HEADER_ENDINGS = (".h", ".hpp", ".inc")


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True)


def configure():
    # Configuring only writes the compile commands; nothing is built.
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_COMPILER=g++",
                    "-DCMAKE_C_COMPILER=gcc", "-DGLIMMORA_UNITY=OFF", "-DGLIMMORA_PCH=OFF",
                    "-DGLIMMORA_FUZZ=OFF", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(BUILD, "compile_commands.json")) as f:
        return json.load(f)


def tree_files():
    listed = git("ls-files", "--cached", "--others", "--exclude-standard").stdout.split()
    return [f for f in listed if f.endswith(SOURCE_ENDINGS + HEADER_ENDINGS)]


def includers(files):
    """For each header of the tree, the files that include it (by the tree's own paths)."""
    known = set(files)
    by = {}
    for f in files:
        try:
            with open(os.path.join(ROOT, f), errors="replace") as text:
                names = INCLUDE.findall(text.read())
        except OSError:
            continue
        here = os.path.dirname(f)
        for name in names:
            for candidate in (name, os.path.normpath(os.path.join(here, name))):
                if candidate in known:
                    by.setdefault(candidate, set()).add(f)
                    break
    return by


def changed_files():
    base = ""
    if os.path.exists(MARK):
        with open(MARK) as f:
            base = f.read().strip()
    if base and git("merge-base", "--is-ancestor", base, "HEAD").returncode == 0:
        since = base
    else:
        print("check_units: the last checked tree (%s) is not in this clone; checking the "
              "sources the last commit changed" % (base or "none recorded"))
        since = "HEAD~1"
    changed = set(git("diff", "--name-only", since, "HEAD").stdout.split())
    changed |= set(git("diff", "--name-only", "HEAD").stdout.split())
    changed |= set(git("ls-files", "--others", "--exclude-standard").stdout.split())
    return changed


def affected(changed, files):
    by = includers(files)
    seen = set()
    todo = [f for f in changed if f in set(files)]
    while todo:
        f = todo.pop()
        if f in seen:
            continue
        seen.add(f)
        todo.extend(by.get(f, ()))
    return {f for f in seen if f.endswith(SOURCE_ENDINGS)}


def syntax_only(entry, compiler):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = []
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD"):
            continue
        out.append(a)
    cxx = entry["file"].endswith((".cpp", ".cc"))
    program = compiler if cxx else {"g++": "gcc", "clang++": "clang"}.get(compiler, compiler)
    run = subprocess.run([program, "-fsyntax-only", "-w", *out], cwd=entry["directory"],
                         capture_output=True, text=True)
    return run.returncode, run.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--compilers", default="g++,clang++")
    options = parser.parse_args()

    entries = configure()
    by_file = {os.path.relpath(e["file"], ROOT): e for e in entries}
    if options.all:
        wanted = sorted(by_file)
    else:
        wanted = sorted(f for f in affected(changed_files(), tree_files()) if f in by_file)
    compilers = [c for c in options.compilers.split(",") if c]
    jobs = [(f, c) for f in wanted for c in compilers]
    print("check_units: %d sources, each alone with %s" % (len(wanted), " and ".join(compilers)),
          flush=True)
    failed = []
    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for (f, c), (code, errors) in zip(jobs, pool.map(lambda j: syntax_only(by_file[j[0]], j[1]), jobs)):
            if code != 0:
                failed.append(f)
                print("check_units: %s does not compile alone with %s:\n%s" % (f, c, errors),
                      flush=True)
    if failed:
        print("check_units: %d of %d compiles failed" % (len(failed), len(jobs)))
        return 1
    print("check_units: every one compiled")
    if options.all:
        head = git("rev-parse", "HEAD").stdout.strip()
        dirty = git("status", "--porcelain", "--untracked-files=no").stdout.strip()
        if head and not dirty:
            with open(MARK, "w") as f:
                f.write(head + "\n")
            print("check_units: recorded %s in .ci/units_checked" % head[:12])
    return 0


if __name__ == "__main__":
    sys.exit(main())
