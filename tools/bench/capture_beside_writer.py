#!/usr/bin/env python3
# Capture latency beside a bulk writer, the write-ahead log's bound at work:
#   capture_beside_writer.py BRINDO_CMD SYNC_SERVER WORK_DIR
# One brindo-cmd with sync on (against a loopback brindo-sync-server), RATE commands a second
# (default 800) for SECONDS_ (default 30), every 8th a capture and the others an edit of one
# task's notes (NOTE bytes, default 2048). Prints the captures' percentiles (from sending to the
# reply), the commands over 100 ms, the largest -wal seen and whether one is left at exit. When
# "elapsed" is well past SECONDS_, the runner did not keep up and the figures are its queue.
# Commands are flushed to the runner FLUSH at a time (default 16), so each waits up to FLUSH/RATE
# seconds before it is sent: at a lower RATE, FLUSH=1 keeps that wait out of the figures.
import json, os, subprocess, sys, threading, time, random, string
cmd_exe, server_exe, work = sys.argv[1:4]
RATE = int(os.environ.get("RATE", "800")); SECONDS = int(os.environ.get("SECONDS_", "30"))
FLUSH = int(os.environ.get("FLUSH", "16"))
os.makedirs(work, exist_ok=True)
import shutil; shutil.rmtree(work); os.makedirs(work)
server = subprocess.Popen([server_exe, "--db", f"{work}/server.db", "--listen", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
port = server.stdout.readline().strip()
env = dict(os.environ, BRINDO_SYNC_URL=f"http://127.0.0.1:{port}")
db = f"{work}/dev.db"
dev = subprocess.Popen([cmd_exe, "--db", db], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(f"{work}/dev.err", "w"), env=env, text=True, bufsize=1)
def ask(o):
    dev.stdin.write(json.dumps(o) + "\n"); dev.stdin.flush(); return json.loads(dev.stdout.readline())
r = ask({"cmd": "sync_enable", "args": {"code": "  "}}); assert "ok" in r, r
r = ask({"cmd": "capture", "args": {"title": "the edited one"}}); assert "ok" in r, r
task = r["ok"]["id"] if isinstance(r["ok"], dict) and "id" in r["ok"] else r["ok"]
n = RATE * SECONDS
sent = [0.0] * n; got = [0.0] * n; kinds = [i % 8 == 0 for i in range(n)]
largest = [0]; done = [False]
def watch():
    while not done[0]:
        try: largest[0] = max(largest[0], os.path.getsize(db + "-wal"))
        except OSError: pass
        time.sleep(0.02)
def read():
    for i in range(n):
        line = dev.stdout.readline(); got[i] = time.monotonic()
        if '"err"' in line and i < 5: print("error:", line.strip(), file=sys.stderr)
threading.Thread(target=watch, daemon=True).start()
reader = threading.Thread(target=read); reader.start()
notes = ["".join(random.choices(string.ascii_letters, k=int(os.environ.get("NOTE","2048")))) for _ in range(4)]
start = time.monotonic()
for i in range(n):
    wait = start + i / RATE - time.monotonic()
    if wait > 0: time.sleep(wait)
    o = {"cmd": "capture", "args": {"title": f"capture {i}"}} if kinds[i] else \
        {"cmd": "update_task", "args": {"id": task, "changes": {"notes": notes[i % 4]}}}
    sent[i] = time.monotonic(); dev.stdin.write(json.dumps(o) + "\n")
    if i % FLUSH == 0: dev.stdin.flush()
dev.stdin.flush(); reader.join(); done[0] = True
lat = [(got[i] - sent[i]) * 1000 for i in range(n)]
cap = sorted(l for l, k in zip(lat, kinds) if k)
pick = lambda p: cap[min(len(cap) - 1, int(p * len(cap)))]
print(f"captures {len(cap)} p50 {pick(0.5):.1f} ms p99 {pick(0.99):.1f} p99.9 {pick(0.999):.1f} max {cap[-1]:.1f}; "
      f"commands over 100 ms {sum(l > 100 for l in lat)}; longest {max(lat):.0f} ms; "
      f"largest -wal {largest[0] / 2**20:.1f} MiB; elapsed {time.monotonic() - start:.1f} s")
dev.stdin.close(); dev.wait(timeout=60); server.terminate(); server.wait(timeout=30)
print("-wal after exit:", os.path.exists(db + "-wal"))
