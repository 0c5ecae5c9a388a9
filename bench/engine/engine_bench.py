#!/usr/bin/env python3
"""The engine's transfer and information-mode benchmark; run-engine-bench
builds what it needs, sets up its Wine prefix and runs this.

1. Loopback throughput: one large file (256 MB) from stream_server.py without
   a cap, read by a bare WinHTTP loop (the baseline: 256 KiB reads, the bytes
   dropped) and fetched by the engine's own transfer (StreamTransfer, as
   download mode runs it) with one connection. Goal: the engine at 0.9 of the
   bare loop or better. Beside them the same bare loop writing the file as it
   reads, and each run's processor time, show what writing costs. The copies
   are written to /dev/shm where there is one, so the shared disk's write-back
   does not decide the figures.
2. A server that caps each connection at 4 MB/s: the engine's transfer with
   its four parallel ranges against one connection. Goal: 3 times or better.
3. Information mode (Cmd_Core.dll -i) against the local fake of the site:
   its wall time against the engine's own start (Cmd_Core.dll --help, timed
   the same way) plus its round trips (the requests the fake recorded for the
   run, replayed one after the other by a bare WinHTTP loop through the same
   proxy over the same kind of connection). Goal: within 50 ms of that sum.

Each comparison runs interleaved, one after the other in every round; the
figures are medians, with the load average beside them.

What bounds the loopback figures under Wine: WinHTTP takes a plain body from
its socket 8 KiB at a time (about 4,100 receive calls for 32 MB, seen with
WINEDEBUG=+winsock), each through Wine's socket layer, so both loops spend
most of their time there and its cost, which swings widely on a shared
machine, moves both together. The engine's processor time beside the bare
loop's is the steadier sign of what the transfer adds.
"""

import argparse
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
HERE = os.path.dirname(os.path.abspath(__file__))
WINE = os.environ.get("VANTREL_WINE", "/usr/lib/wine/wine64")
LINK = "https://www.bilibili.com/video/BV17x411w7KC"
MB = 1 << 20


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def load():
    return "%.2f %.2f %.2f" % os.getloadavg()


def make_file(path, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    with open(path + ".tmp", "wb") as f:
        for _ in range(size // MB):
            f.write(os.urandom(MB))  # not compressible, not a pattern any layer could shortcut
    os.replace(path + ".tmp", path)


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(4 * MB), b""):
            digest.update(block)
    return digest.hexdigest()


class Server:
    """A process serving until the `with` ends, its ports read from a port file."""

    def __init__(self, command, folder):
        self.port_file = os.path.join(folder, "ports")
        if os.path.exists(self.port_file):
            os.remove(self.port_file)
        self.process = subprocess.Popen(command + ["--port-file", self.port_file], stdout=subprocess.DEVNULL)

    def __enter__(self):
        for _ in range(600):
            if os.path.exists(self.port_file):
                with open(self.port_file) as f:
                    return [int(p) for p in f.read().split()]
            if self.process.poll() is not None:
                sys.exit("engine_bench: a server ended at its start")
            time.sleep(0.05)
        sys.exit("engine_bench: a server did not start")

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait()


def bench(exe, *args, env=None):
    """The figures one engine_bench.exe run printed, as a dict of numbers or texts."""
    done = subprocess.run([WINE, exe] + [str(a) for a in args], capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit("engine_bench: %s %s failed: %s%s" % (os.path.basename(exe), args[0], done.stdout, done.stderr))
    figures = dict(pair.split("=", 1) for pair in done.stdout.split())
    return {k: (float(v) if k in ("seconds", "cpu", "bytes", "requests", "reads") else v)
            for k, v in figures.items()}


def rate(figures):
    return figures["bytes"] / figures["seconds"] / MB


def throughput(exe, work, files, rounds):
    path = os.path.join(work, "stream.bin")
    make_file(path, 256 * MB)
    with Server([sys.executable, os.path.join(HERE, "stream_server.py"), "--file", path], work) as (port,):
        url = "http://127.0.0.1:%d/upgcxcode/stream.m4s" % port
        runs = {"bare": [], "write": [], "engine": []}
        for index in range(rounds + 1):
            figures = {"bare": bench(exe, "bare", url, 256),
                       "write": bench(exe, "bare-write", url, windows_path(files)),
                       "engine": bench(exe, "engine", url, 1, windows_path(files))}
            if any(f["bytes"] != 256 * MB for f in figures.values()):
                sys.exit("engine_bench: a transfer moved the wrong number of bytes: %s" % figures)
            if index == 0:
                # The first round warms the page cache and checks the engine's copy.
                if sha256(os.path.join(files, "bench.part")) != sha256(path):
                    sys.exit("engine_bench: the engine's copy differs from the served file")
                continue
            for name, f in figures.items():
                runs[name].append(f)
            print("  round %d: bare %.0f MB/s (%.2f s processor), bare writing %.0f MB/s (%.2f s), "
                  "engine %.0f MB/s (%.2f s): %.2f" %
                  (index, rate(figures["bare"]), figures["bare"]["cpu"], rate(figures["write"]),
                   figures["write"]["cpu"], rate(figures["engine"]), figures["engine"]["cpu"],
                   rate(figures["engine"]) / rate(figures["bare"])), flush=True)
    median = {name: statistics.median(rate(f) for f in runs[name]) for name in runs}
    cpu = {name: statistics.median(f["cpu"] for f in runs[name]) for name in runs}
    paired = statistics.median(rate(e) / rate(b) for b, e in zip(runs["bare"], runs["engine"]))
    writing = statistics.median(rate(e) / rate(w) for w, e in zip(runs["write"], runs["engine"]))
    print("1. loopback, 256 MB, one connection: bare WinHTTP %.0f MB/s, engine %.0f MB/s, ratio %.2f "
          "(paired by round %.2f; goal >= 0.90); bare loop writing the file %.0f MB/s, the engine at %.2f "
          "of it; processor time bare %.2f s, writing %.2f s, engine %.2f s; load %s" %
          (median["bare"], median["engine"], median["engine"] / median["bare"], paired, median["write"],
           writing, cpu["bare"], cpu["write"], cpu["engine"], load()), flush=True)


def capped(exe, work, files, rounds):
    path = os.path.join(work, "capped.bin")
    make_file(path, 32 * MB)
    cap = 4 * MB
    command = [sys.executable, os.path.join(HERE, "stream_server.py"), "--file", path, "--rate", str(cap)]
    with Server(command, work) as (port,):
        url = "http://127.0.0.1:%d/upgcxcode/capped.m4s" % port
        one, four = [], []
        for index in range(rounds):
            one.append(rate(bench(exe, "engine", url, 1, windows_path(files))))
            four.append(rate(bench(exe, "engine", url, 4, windows_path(files))))
            print("  round %d: one connection %.1f MB/s, four %.1f MB/s" % (index + 1, one[-1], four[-1]),
                  flush=True)
    o, f = statistics.median(one), statistics.median(four)
    print("2. 4 MB/s a connection, 32 MB: engine with one connection %.1f MB/s, with its four %.1f MB/s, "
          "ratio %.2f (goal >= 3), load %s" % (o, f, f / o, load()), flush=True)


def control(port, path):
    with urllib.request.urlopen("http://127.0.0.1:%d/_control/%s" % (port, path)) as reply:
        return json.loads(reply.read())


def replay_lines(entries):
    """"url<TAB>cookie" of each request a run made (CONNECTs open tunnels; they are no request)."""
    lines = []
    for entry in entries:
        if entry["listener"] != "proxy" or entry["method"] == "CONNECT":
            continue
        target = entry["target"]
        if not target.startswith(("http://", "https://")):
            default = 443 if entry["scheme"] == "https" else 80
            port = "" if entry["port"] in (None, default) else ":%d" % entry["port"]
            target = "%s://%s%s%s" % (entry["scheme"], entry["host"], port, target)
        cookie = next((v for n, v in entry["headers"] if n.lower() == "cookie"), "")
        lines.append("%s\t%s" % (target, cookie))
    return lines


def timed(command, env):
    start = time.perf_counter()
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    return time.perf_counter() - start, done


def information(exe, engine, prefix_setup, work, rounds):
    fake = [sys.executable, os.path.join(ROOT, "tests", "fake_site", "fake_site.py")]
    with Server(fake, work) as (proxy, control_port, _):
        trusted = subprocess.run([WINE, prefix_setup, "--trust-ca", str(control_port)], capture_output=True)
        if trusted.returncode != 0:
            sys.exit("engine_bench: trusting the test CA failed")
        env = dict(os.environ, VANTREL_ENGINE_TEST_PROXY="127.0.0.1:%d" % proxy)
        replays = os.path.join(work, "requests.txt")
        starts, runs, trips, counts, tunnels, excess, walls = [], [], [], [], [], [], []
        for index in range(rounds + 1):
            start, _ = timed([WINE, engine, "--help"], env)
            seen = len(control(control_port, "requests"))
            wall, done = timed([WINE, engine, "-i", LINK], env)
            if done.returncode != 0 or "480P" not in done.stdout:
                sys.exit("engine_bench: information mode failed: %r" % done.stdout)
            entries = control(control_port, "requests?since=%d" % seen)
            lines = replay_lines(entries)
            with open(replays, "w") as f:
                f.write("\n".join(lines) + "\n")
            began = time.perf_counter()
            replay = bench(exe, "replay", "127.0.0.1:%d" % proxy, windows_path(replays), env=env)
            replay_wall = time.perf_counter() - began
            if index == 0:
                continue  # the first round starts the fake's TLS and Wine's libraries cold
            starts.append(start)
            runs.append(wall)
            trips.append(replay["seconds"])
            counts.append(len(lines))
            tunnels.append(sum(1 for e in entries if e["method"] == "CONNECT"))
            excess.append(wall - start - replay["seconds"])
            walls.append(replay_wall)
            print("  round %d: start %.0f ms, -i %.0f ms, %d requests (%d tunnels) replayed in %.0f ms (%s; "
                  "the replaying process %.0f ms); -i beyond start and round trips %.0f ms" %
                  (index, start * 1000, wall * 1000, len(lines), tunnels[-1], replay["seconds"] * 1000,
                   replay["each_ms"], replay_wall * 1000, excess[-1] * 1000), flush=True)
    s, w, t = statistics.median(starts), statistics.median(runs), statistics.median(trips)
    budget = s + t + 0.050
    x = statistics.median(excess)
    print("3. information mode: %.0f ms; engine start %.0f ms + %d round trips %.0f ms + 50 ms = %.0f ms; "
          "%s by %.0f ms; paired by round, -i takes %.0f ms beyond its start and round trips (goal <= 50); "
          "the replaying process %.0f ms; load %s" %
          (w * 1000, s * 1000, statistics.median(counts), t * 1000, budget * 1000,
           "within" if w <= budget else "OVER", abs(budget - w) * 1000, x * 1000,
           statistics.median(walls) * 1000, load()), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--only", choices=("throughput", "capped", "information"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    exe = os.path.join(build, "bench", "engine", "engine_bench.exe")
    engine = os.path.join(build, "engine", "win", "Cmd_Core.dll")
    prefix_setup = os.path.join(build, "tests", "support", "prefix_setup.exe")
    work = os.path.join(build, "engine-bench")
    os.makedirs(work, exist_ok=True)
    print("engine benchmark, %d rounds, load %s (%d cores)" % (args.rounds, load(), os.cpu_count()), flush=True)
    # The downloaded copies go to memory where the system has a RAM folder: the
    # figures are then the transfer's, not those of a disk other work shares.
    files = tempfile.mkdtemp(prefix="vantrel-engine-bench-", dir="/dev/shm" if os.path.isdir("/dev/shm") else work)
    try:
        if args.only in (None, "throughput"):
            throughput(exe, work, files, args.rounds)
        if args.only in (None, "capped"):
            capped(exe, work, files, args.rounds)
    finally:
        shutil.rmtree(files)
    if args.only in (None, "information"):
        scratch = tempfile.mkdtemp(dir=work)
        try:
            information(exe, engine, prefix_setup, scratch, args.rounds)
        finally:
            shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
