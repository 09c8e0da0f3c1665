#!/usr/bin/env python3
"""Runs the seeded headless skirmish (the sample classes and their behaviour
scripts in a headless game on the built data) in two processes and compares
their per-tick checksums and survivors line by line.

usage: headless_skirmish_twice.py TEST_PROGRAM
"""
import os
import subprocess
import sys
import tempfile


def run(program, path):
    env = dict(os.environ, ZV_HEADLESS_SKIRMISH_LOG=path)
    result = subprocess.run([program, '--gtest_filter=HeadlessSkirmish.*'], env=env, stdout=subprocess.DEVNULL)
    if result.returncode != 0:
        sys.exit('the skirmish failed in a process of its own')
    with open(path) as log:
        return log.read().splitlines()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        first = run(sys.argv[1], os.path.join(folder, 'first.log'))
        second = run(sys.argv[1], os.path.join(folder, 'second.log'))
    if len(first) < 2 or len(first) != len(second):
        print('the two logs differ in length: %d and %d lines' % (len(first), len(second)))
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
