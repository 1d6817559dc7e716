#!/usr/bin/env python3
"""One watching console, measured from outside; run by bench/watch.sh.

    watch_probe.py MODE --program sealprint|quillset|notify_floor --binary PATH
                   --server HOST:PORT --user NAME [options]

The console runs as an operator runs it: `sealprint -w` on a pseudo-terminal
of 100 x 40 (nothing typed), `quillset -l --watch` with its output through a
pipe; notify_floor (the least a libcups client does to ask the same, for the
idle mode) as quillset. Its output is read as it comes, so that a line's
arrival is timed.

Modes (each prints tab-separated figures on standard output):
  latency  --samples N: N jobs submitted with `lp -H hold`, each after a
           pause of 0.3 to 1.3 s (so that the submissions fall at every
           point of the console's interval); per job the seconds from the
           start of `lp` to the job's name on the console's output.
  idle     --seconds S [--log FILE]: the console's CPU time (user + system)
           and the bytes it received and sent (`ss -ti`) over S seconds of
           idleness; with the simulated server's request log, the requests
           of --user that reached the server meanwhile.
  events   --events N --job ID: N events for the job ID made with ipptool
           (Release-Job, then Hold-Job, paced so that the console's
           interval never finds more than the server keeps), then the
           console's peak resident memory (VmHWM).
Before measuring, the console is given time to read what it lists at start:
until its CPU time stops growing.
"""
import argparse
import json
import os
import pty
import random
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import threading
import time

class Console:
    def __init__(self, args):
        self.args = args
        self.env = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": tempfile.mkdtemp(),
            "LC_ALL": "C.UTF-8",
            "TERM": "xterm",
            "CUPS_SERVER": args.server,
            "CUPS_USER": args.user,
        }
        self.lock = threading.Lock()
        self.tail = b""
        self.wanted = {}
        self.seen = {}
        if args.program == "sealprint":
            master, slave = pty.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))
            self.proc = subprocess.Popen([args.binary, "-w"], stdin=slave, stdout=slave,
                                         stderr=slave, env=self.env, start_new_session=True)
            os.close(slave)
            self.out = master
        else:
            command = [args.binary] if args.program == "notify_floor" else [args.binary, "-l", "--watch"]
            self.proc = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                         env=self.env)
            self.out = self.proc.stdout.fileno()
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        while True:
            try:
                chunk = os.read(self.out, 65536)
            except OSError:
                return
            if not chunk:
                return
            now = time.monotonic()
            with self.lock:
                text = self.tail + chunk
                for token in list(self.wanted):
                    if token in text:
                        self.seen[token] = now
                        del self.wanted[token]
                self.tail = text[-256:]

    def want(self, token):
        with self.lock:
            self.wanted[token.encode()] = True

    def seen_at(self, token, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if token.encode() in self.seen:
                    return self.seen[token.encode()]
            if self.proc.poll() is not None:
                sys.exit(f"watch_probe: the console ended with status {self.proc.returncode}")
            time.sleep(0.005)
        return None

    def cpu(self):
        # Seconds on a CPU, every thread, to the nanosecond (schedstat):
        # an idle minute is a few clock ticks of /proc/PID/stat.
        total = 0
        task = f"/proc/{self.proc.pid}/task"
        for thread in os.listdir(task):
            try:
                with open(f"{task}/{thread}/schedstat") as f:
                    total += int(f.read().split()[0])
            except FileNotFoundError:
                pass
        return total / 1e9

    def sockets(self):
        # Bytes sent and received on each of the console's TCP connections,
        # by local address, as the kernel counts them (`ss -ti`); libcups
        # uses send and recv, which /proc/PID/io does not count.
        listing = subprocess.run(["ss", "-tinpH", "state", "established"], check=True,
                                 capture_output=True, text=True).stdout.splitlines()
        counts = {}
        for line, info in zip(listing, listing[1:]):
            if f"pid={self.proc.pid}," not in line:
                continue
            fields = dict(item.split(":", 1) for item in info.split() if item.startswith("bytes_"))
            counts[line.split()[2]] = (int(fields.get("bytes_sent", 0)),
                                       int(fields.get("bytes_received", 0)))
        return counts

    def peak_kib(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def settle(self, timeout=600):
        # Until what it lists at start is read and drawn: CPU time that
        # grows by less than 20 ms in a second.
        deadline = time.monotonic() + timeout
        time.sleep(2)
        last = self.cpu()
        while time.monotonic() < deadline:
            time.sleep(1)
            if self.proc.poll() is not None:
                sys.exit(f"watch_probe: the console ended with status {self.proc.returncode}")
            now = self.cpu()
            if now - last < 0.02:
                return
            last = now
        sys.exit("watch_probe: the console did not settle")

    def end(self):
        if self.proc.poll() is None:
            if self.args.program == "sealprint":
                os.write(self.out, b"q\n")
            else:
                self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def latency(args, console):
    document = os.path.join(console.env["HOME"], "document.txt")
    with open(document, "w") as f:
        f.write("arrival\n")
    for k in range(args.samples):
        time.sleep(random.uniform(0.3, 1.3))
        # Short, so that no name column cuts it.
        token = f"n{os.getpid() % 10000}x{k:02d}x"
        console.want(token)
        start = time.monotonic()
        subprocess.run(["lp", "-h", args.server, "-d", "office", "-H", "hold", "-t", token, document],
                       env=console.env, check=True, stdout=subprocess.DEVNULL)
        seen = console.seen_at(token, 30)
        if seen is None:
            sys.exit(f"watch_probe: job {token} did not appear within 30 s")
        print(f"{seen - start:.3f}", flush=True)


def log_requests(path, offset, user):
    count = 0
    with open(path, "rb") as f:
        f.seek(offset)
        for line in f:
            entry = json.loads(line)
            for attribute in entry.get("attributes", []):
                if attribute.get("name") == "requesting-user-name" and attribute.get("values") == [user]:
                    count += 1
                    break
    return count


def idle(args, console):
    offset = os.path.getsize(args.log) if args.log else 0
    cpu, before = console.cpu(), console.sockets()
    time.sleep(args.seconds)
    cpu2, after = console.cpu(), console.sockets()
    requests = log_requests(args.log, offset, args.user) if args.log else -1
    # A connection opened meanwhile counts whole; one closed meanwhile is lost.
    sent = sum(s - before.get(a, (0, 0))[0] for a, (s, r) in after.items())
    received = sum(r - before.get(a, (0, 0))[1] for a, (s, r) in after.items())
    print(f"{cpu2 - cpu:.3f}\t{received}\t{sent}\t{requests}")


def events(args, console):
    pairs = (args.events + 3) // 4  # Release-Job: 3 events, Hold-Job: 1
    with tempfile.NamedTemporaryFile("w", suffix=".test", delete=False) as test:
        for _ in range(pairs):
            for operation in ("Release-Job", "Hold-Job"):
                # 2 events a request on average, 60 a second: the console
                # asks once a second and the server keeps the last 100.
                test.write("{\n DELAY 0.033\n OPERATION %s\n GROUP operation-attributes-tag\n"
                           " ATTR charset attributes-charset utf-8\n"
                           " ATTR naturalLanguage attributes-natural-language en\n"
                           " ATTR uri printer-uri $uri\n ATTR integer job-id %d\n"
                           " ATTR name requesting-user-name \"%s\"\n STATUS successful-ok\n}\n"
                           % (operation, args.job, args.user))
    subprocess.run(["ipptool", "-q", "-T", "30", f"ipp://{args.server}/printers/office", test.name],
                   env=console.env, check=True)
    os.unlink(test.name)
    time.sleep(3)
    if console.proc.poll() is not None:
        sys.exit(f"watch_probe: the console ended with status {console.proc.returncode}")
    print(f"{pairs * 4}\t{console.peak_kib()}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["latency", "idle", "events"])
    parser.add_argument("--program", choices=["sealprint", "quillset", "notify_floor"], required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--samples", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--log")
    parser.add_argument("--events", type=int, default=10000)
    parser.add_argument("--job", type=int, default=1)
    args = parser.parse_args()
    console = Console(args)
    try:
        console.settle()
        {"latency": latency, "idle": idle, "events": events}[args.mode](args, console)
    finally:
        console.end()


if __name__ == "__main__":
    main()
