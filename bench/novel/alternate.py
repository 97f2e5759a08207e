#!/usr/bin/env python3
"""Times whole commands side by side: each round runs every command once, in an order that turns
from round to round, so a spell of load on the machine falls on all of them alike. Prints each
command's median wall, user and system seconds and its wall time against the first command's.

    bench/novel/alternate.py ROUNDS 'LABEL=[SETUP ;; ]COMMAND' ...

A command is run by the shell; its output is thrown away, and one that fails stops the timing.
SETUP, when given, runs untimed before each run of its command. One untimed run of each comes
first.
"""
import os
import statistics
import subprocess
import sys
import time


def timed(command):
    start = time.perf_counter()
    child = subprocess.Popen(command, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"failed ({child.returncode}): {command}\n{child.stderr.read().decode(errors='replace')}")
    child.stderr.close()
    return wall, usage.ru_utime, usage.ru_stime


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    rounds = int(sys.argv[1])
    commands = []
    for arg in sys.argv[2:]:
        label, command = arg.split("=", 1)
        setup, _, command = command.rpartition(" ;; ")
        commands.append((label, setup, command))

    def run(setup, command):
        if setup:
            timed(setup)
        return timed(command)

    for _, setup, command in commands:
        run(setup, command)
    times = {label: [] for label, _, _ in commands}
    for r in range(rounds):
        for k in range(len(commands)):
            label, setup, command = commands[(k + r) % len(commands)]
            times[label].append(run(setup, command))
    first = statistics.median(t[0] for t in times[commands[0][0]])
    print(f"{'':34} {'wall s':>8} {'user s':>8} {'sys s':>8} {'min wall':>9} {'vs first':>9}")
    for label, _, _ in commands:
        wall = statistics.median(t[0] for t in times[label])
        user = statistics.median(t[1] for t in times[label])
        system = statistics.median(t[2] for t in times[label])
        least = min(t[0] for t in times[label])
        print(f"{label:34} {wall:8.3f} {user:8.3f} {system:8.3f} {least:9.3f} {wall / first:8.2f}x")


if __name__ == "__main__":
    main()
