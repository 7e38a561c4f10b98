#!/usr/bin/env python3
"""Honest sync traffic beside hostile clients, against a brindo-sync-server started here.

    tools/bench_sync/server_under_attack.py SERVER_EXE [ATTACK ...]

ATTACK is any of slow_bodies, refused_trickle, non_reading_pulls, large_pushes, poll_crowd,
slow_pulls, slow_stranger, known_large_pushes, all (every one at once) and none; by default
each alone, then all, then none. For each a fresh
server runs on a fresh database; the attackers connect from 127.0.0.2, the honest clients from
127.0.0.1. The honest side times pushes, pulls and long polls (the time from a push by another
device to the poll's answer; a poll answered at once without news counts as the 30 s its client
then pauses), and registers a new account each round. Prints p50/p99 of each, the slowest
call, the registrations refused and the server's peak resident memory (VmHWM). Run by
hand, on a Release build; the figures are not held against anything.
"""

import http.client
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

ATTACKER = "127.0.0.2"
WARM_UP_S = 6
HONEST_ROUNDS = 60


def account(n):
    return {"id": f"{n:032x}", "token": f"{n:064x}", "device": f"dev{n:05d}"}


def head(method, path, acct=None, length=None, extra=""):
    lines = [f"{method} {path} HTTP/1.1", "Host: 127.0.0.1"]
    if acct:
        lines += [f"X-Account: {acct['id']}", f"X-Device: {acct['device']}",
                  f"Authorization: Bearer {acct['token']}"]
    if length is not None:
        lines.append(f"Content-Length: {length}")
    if extra:
        lines.append(extra)
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def connect(port, source=ATTACKER, rcvbuf=None):
    s = socket.socket()
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.bind((source, 0))
    s.settimeout(30)
    s.connect(("127.0.0.1", port))
    return s


def request(port, method, path, acct, body=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    headers = {"X-Account": acct["id"], "X-Device": acct["device"],
               "Authorization": f"Bearer {acct['token']}"}
    c.request(method, path, body=body, headers=headers)
    r = c.getresponse()
    data = r.read()
    c.close()
    return r.status, data


class Attack:
    def __init__(self, port):
        self.port = port
        self.stop = threading.Event()
        self.threads = []

    def spawn(self, count, fn):
        for i in range(count):
            t = threading.Thread(target=self.forever, args=(fn, i), daemon=True)
            t.start()
            self.threads.append(t)

    def forever(self, fn, i):
        while not self.stop.is_set():
            try:
                fn(i)
            except OSError:
                time.sleep(0.05)

    def trickle(self, start, every):
        s = connect(self.port)
        try:
            s.sendall(start)
            while not self.stop.is_set():
                time.sleep(every)
                s.sendall(b"b")
        finally:
            s.close()

    def slow_bodies(self):
        # 64 pushes with invented credentials: the head, then a body byte every 3 s.
        self.spawn(64, lambda i: self.trickle(
            head("POST", "/v1/push", account(0x100000 + i * 7919 + int(time.time())), 100000), 3))

    def refused_trickle(self):
        # 200 pushes without credentials, refused 401, that keep sending.
        self.spawn(200, lambda i: self.trickle(head("POST", "/v1/push", None, 10 << 20), 0.1))

    def prepare_non_reading_pulls(self):
        owner = account(0xbad)
        request(self.port, "POST", "/v1/push", owner, b"[]")
        request(self.port, "POST", "/v1/push", owner, os.urandom(6 << 20))

    def non_reading_pulls(self):
        owner = account(0xbad)

        def pull(_):
            s = connect(self.port, rcvbuf=4096)
            try:
                # After the announcing "[]": the large blob comes first, so the page holds it.
                s.sendall(head("GET", "/v1/pull?after=1", owner))
                # Never read; ask again on a new connection every 10 s, or once the server reset
                # this one.
                end = time.monotonic() + 10
                while not self.stop.is_set() and time.monotonic() < end:
                    try:
                        err = s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
                    except OSError:
                        return
                    if err:
                        return
                    time.sleep(0.5)
            finally:
                s.close()
        self.spawn(70, pull)

    def large_pushes(self):
        chunk = os.urandom(1 << 20)

        def push(i):
            s = connect(self.port)
            try:
                s.sendall(head("POST", "/v1/push", account(0x200000 + i * 104729 + int(time.time() * 1000)),
                               63 << 20))
                for _ in range(63):
                    if self.stop.is_set():
                        return
                    s.sendall(chunk)
                s.recv(4096)
            finally:
                s.close()
        self.spawn(16, push)

    def prepare_slow_pulls(self):
        owner = account(0xb16)
        request(self.port, "POST", "/v1/push", owner, b"[]")
        request(self.port, "POST", "/v1/push", owner, os.urandom(60 << 20))

    def slow_pulls(self):
        # One account's 16 pulls of its 60 MiB blob, each reading 1 KiB every 2 s.
        owner = account(0xb16)

        def pull(_):
            s = connect(self.port, rcvbuf=4096)
            try:
                s.sendall(head("GET", "/v1/pull?after=1", owner))
                while not self.stop.is_set() and s.recv(1024):
                    time.sleep(2)
            finally:
                s.close()
        self.spawn(16, pull)

    def slow_stranger(self):
        # One push with invented credentials declaring 64 MiB and sending 5 KiB/s.
        def push(i):
            s = connect(self.port)
            try:
                s.sendall(head("POST", "/v1/push", account(0x400000 + int(time.time() * 1000)),
                               64 << 20))
                while not self.stop.is_set():
                    s.sendall(b"b" * 512)
                    time.sleep(0.1)
            finally:
                s.close()
        self.spawn(1, push)

    def prepare_known_large_pushes(self):
        for n in range(2):
            request(self.port, "POST", "/v1/push", account(0x500 + n), b"[]")

    def known_large_pushes(self):
        # Two known accounts pushing 63 MiB attachments one after another.
        blob = os.urandom(63 << 20)

        def push(i):
            request(self.port, "POST", "/v1/push", account(0x500 + i), blob)
        self.spawn(2, push)

    def prepare_poll_crowd(self):
        for n in range(12):
            request(self.port, "POST", "/v1/push", account(0x300 + n), b"[]")

    def poll_crowd(self):
        crowd = [account(0x300 + n) for n in range(12)]

        def poll(i):
            s = connect(self.port)
            try:
                s.sendall(head("GET", "/v1/wait?after=1", crowd[i // 4], extra="Connection: close"))
                while s.recv(4096):
                    pass
            finally:
                s.close()
        self.spawn(48, poll)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))] if values else float("nan")


def honest(port):
    a = account(1)
    other = {**a, "device": "dev99999"}
    request(port, "POST", "/v1/push", a, b"[]")
    times = {"push": [], "pull": [], "poll": []}
    quick_false = 0
    failures = 0
    refused_registrations = 0
    seq = 1
    for n in range(HONEST_ROUNDS):
        try:
            status, _ = request(port, "POST", "/v1/push", account(0x600000 + n * 31 + os.getpid()),
                                b"[]")
            refused_registrations += status != 200
            t = time.monotonic()
            status, data = request(port, "POST", "/v1/push", a, os.urandom(1024))
            times["push"].append(time.monotonic() - t)
            if status != 200:
                failures += 1
            else:
                seq = int(data.split(b":")[1].rstrip(b"}"))
            t = time.monotonic()
            status, _ = request(port, "GET", f"/v1/pull?after={max(0, seq - 5)}", a)
            times["pull"].append(time.monotonic() - t)
            failures += status != 200
            # A long poll answered by another device's push.
            answer = {}

            def wait():
                answer["reply"] = request(port, "GET", f"/v1/wait?after={seq}", a)
                answer["at"] = time.monotonic()
            waiter = threading.Thread(target=wait)
            waiter.start()
            time.sleep(0.2)
            pushed = time.monotonic()
            request(port, "POST", "/v1/push", other, os.urandom(64))
            waiter.join()
            status, data = answer["reply"]
            if status != 200:
                failures += 1
            elif b"true" not in data:
                quick_false += 1
                times["poll"].append(30.0)
                continue
            times["poll"].append(max(0.0, answer["at"] - pushed))
            seq += 1
        except OSError:
            failures += 1
    return times, quick_false, failures, refused_registrations


def run(server_exe, attacks):
    with tempfile.TemporaryDirectory() as folder:
        server = subprocess.Popen([server_exe, "--db", os.path.join(folder, "sync.db"),
                                   "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE)
        port = int(server.stdout.readline())
        # The honest account exists before the attack, as a user's does.
        request(port, "POST", "/v1/push", account(1), b"[]")
        attack = Attack(port)
        # What an attack needs first (its accounts, a blob) is made before any attack starts.
        for name in attacks:
            getattr(attack, "prepare_" + name, lambda: None)()
        for name in attacks:
            getattr(attack, name)()
        time.sleep(WARM_UP_S if attacks else 0)
        times, quick_false, failures, refused_registrations = honest(port)
        attack.stop.set()
        with open(f"/proc/{server.pid}/status") as status:
            peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM"))
        server.terminate()
        server.wait()
    row = [("+".join(attacks) or "none")]
    for op in ("push", "pull", "poll"):
        row.append(f"{percentile(times[op], 50) * 1000:.1f}/{percentile(times[op], 99) * 1000:.1f}")
    slowest = max(max(times[op], default=0) for op in ("push", "pull"))
    row += [f"{slowest * 1000:.0f}", str(quick_false), str(failures),
            f"{refused_registrations}/{HONEST_ROUNDS}", f"{peak / 1024:.0f}"]
    print(" | ".join(row), flush=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    names = ["slow_bodies", "refused_trickle", "non_reading_pulls", "large_pushes", "poll_crowd",
             "slow_pulls", "slow_stranger", "known_large_pushes"]
    chosen = sys.argv[2:] or names + ["all", "none"]
    print("attack | push p50/p99 ms | pull p50/p99 ms | poll p50/p99 ms | slowest push/pull ms"
          " | quick false polls | failed | registrations refused | peak RSS MB", flush=True)
    for name in chosen:
        run(sys.argv[1], names if name == "all" else [] if name == "none" else [name])


if __name__ == "__main__":
    main()
