#!/usr/bin/python3
'''web_process_killer.py ROOT NEW: kills the WebKit web process running below the process ROOT
(its children, their children, ...), as a crash would end it, then each of the next NEW web
processes to start below ROOT as soon as it is seen (polled every millisecond, well within 50 ms
of its start), as a web process failing at its start would end; prints one line per kill. With
NEW above 0 it then waits for the program to be back: one more web process started below ROOT
(by the program that survived the kills, or by the one started again after it crashed). Fails
when a step of this (the first web process, each next one) takes more than 180 s: a program
started again after a crash takes a while to start a web process on a busy machine.
'''

import os
import signal
import sys
import time


def processes():
    '''{pid: (parent pid, name)} of every process.'''
    found = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.find('(') + 1:stat.rfind(')')]
        found[int(entry)] = (int(stat[stat.rfind(')') + 2:].split()[1]), name)
    return found


def web_processes(root):
    table = processes()

    def below_root(pid):
        for _ in range(32):
            if pid == root:
                return True
            if pid not in table:
                return False
            pid = table[pid][0]
        return False

    return {pid for pid, (_, name) in table.items() if name == 'WebKitWebProces' and below_root(pid)}


def kill(pid, what):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        return
    print(f'killed {what} web process {pid}', flush=True)


def main():
    root, new = int(sys.argv[1]), int(sys.argv[2])
    deadline = time.monotonic() + 180
    seen = set()
    while not seen:
        if time.monotonic() > deadline:
            sys.exit('no web process below the program')
        seen = web_processes(root)
        time.sleep(0.05)
    for pid in seen:
        kill(pid, 'the running')
    killed = 0
    while killed < new:
        if time.monotonic() > deadline:
            sys.exit(f'only {killed} new web processes started')
        for pid in web_processes(root) - seen:
            seen.add(pid)
            kill(pid, 'a new')
            killed += 1
            deadline = time.monotonic() + 180
        time.sleep(0.001)
    if new == 0:
        return
    while not web_processes(root) - seen:
        if time.monotonic() > deadline:
            sys.exit('no web process started after the kills')
        time.sleep(0.05)
    print(f'a web process runs again: {min(web_processes(root) - seen)}', flush=True)


if __name__ == '__main__':
    main()
