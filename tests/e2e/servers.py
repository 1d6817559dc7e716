"""What the simulated server and the sandboxed cupsd share: the environment
of their clients, `lpstat`'s view of their jobs, and the end of their
process (only their own, by its id)."""

import os
import signal
import subprocess


def stop_process(process, timeout=10.0):
    """SIGTERM, then SIGKILL if it has not ended within timeout seconds."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Server:
    """A print server on a loopback port that a test started.

    A subclass sets process and port once started, home (the clients'
    private HOME, so that no user's client.conf or trust store applies) and
    user (the requesting user of its clients)."""

    process = None
    port = None

    def stop(self, timeout=10.0):
        stop_process(self.process, timeout)

    @property
    def address(self):
        return "127.0.0.1:%d" % self.port

    def env(self, **extra):
        """An environment for a client of this server: C locale, no CUPS or
        locale settings of the caller."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("CUPS_", "LC_")) and k not in ("LANG", "LANGUAGE")}
        env.update(CUPS_SERVER=self.address, HOME=self.home, LC_ALL="C", CUPS_USER=self.user)
        env.update(extra)
        return env

    def lpstat_jobs(self, *options):
        """{job number: owner} in the order of `lpstat -h ADDRESS OPTIONS -o`."""
        done = subprocess.run(["lpstat", "-h", self.address] + list(options) + ["-o"],
                              env=self.env(), capture_output=True, timeout=60)
        assert done.returncode == 0, done.stderr
        jobs = {}
        for line in done.stdout.decode().splitlines():
            name, owner = line.split()[:2]
            jobs[int(name.rsplit("-", 1)[1])] = owner
        return jobs
