#!/usr/bin/env python3
"""Runs a seeded skirmish test in two processes and compares their per-tick
checksums and survivors line by line; the log the first run wrote is listed.

usage: skirmish_twice.py TEST_PROGRAM GTEST_FILTER LOG_VARIABLE
    The tests GTEST_FILTER selects write their log to the file the
    environment variable LOG_VARIABLE names: a line a tick, the survivors
    last.
"""
import os
import subprocess
import sys
import tempfile


def run(program, test_filter, variable, path):
    env = dict(os.environ, **{variable: path})
    result = subprocess.run([program, '--gtest_filter=' + test_filter], env=env, stdout=subprocess.DEVNULL)
    if result.returncode != 0:
        sys.exit('the skirmish failed in a process of its own')
    with open(path) as log:
        return log.read().splitlines()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    program, test_filter, variable = sys.argv[1:]
    with tempfile.TemporaryDirectory() as folder:
        first = run(program, test_filter, variable, os.path.join(folder, 'first.log'))
        second = run(program, test_filter, variable, os.path.join(folder, 'second.log'))
    if len(first) < 2 or len(first) != len(second):
        print('the two logs differ in length or hold no tick: %d and %d lines' % (len(first), len(second)))
        return 1
    for a, b in zip(first, second):
        if a != b:
            print('first difference: %r against %r' % (a, b))
            return 1
    for line in first[:-1]:
        print(line)
    print('%d ticks: equal checksums at every tick in both processes; %s' % (len(first) - 1, first[-1]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
