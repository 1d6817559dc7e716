"""Starts the simulated print server for one test and reads what it saw."""

import json
import os
import subprocess
import tempfile
import time

from servers import Server


class SimServer(Server):
    """One simulated print server on a free loopback port.

    scenario is a dict in the server's scenario format (see
    simserver/README.md), or None together with demo=True. The clients'
    user (operator) is an administrator of the server, as a site's operator
    is, and so is the user of the scenario's auth: a scenario without
    "admins" gets them as its administrators; "admins": None leaves the key
    out (every user may act on every job, and only root and the owners see
    the jobs' names and owners).
    """

    def __init__(self, scenario=None, demo=False, workdir=None, extra_args=()):
        self.workdir = workdir or tempfile.mkdtemp(prefix="simserver-")
        self.scenario_path = os.path.join(self.workdir, "scenario.json")
        self.port_path = os.path.join(self.workdir, "port")
        self.log_path = os.path.join(self.workdir, "requests.log")
        self.state_path = os.path.join(self.workdir, "state.json")
        self.stderr_path = os.path.join(self.workdir, "server.err")
        if isinstance(scenario, dict) and scenario.get("admins", ()) is None:
            scenario = {k: v for k, v in scenario.items() if k != "admins"}
        elif isinstance(scenario, dict) and "admins" not in scenario:
            users = ["operator"]
            if isinstance(scenario.get("auth"), dict) and "user" in scenario["auth"]:
                users.append(scenario["auth"]["user"])
            scenario = dict(scenario, admins=users)
        self.scenario = scenario
        self.demo = demo
        self.extra_args = list(extra_args)
        self.home = self.workdir
        self.user = "operator"

    # -- life cycle -------------------------------------------------------

    def start(self, timeout=10.0):
        args = [os.environ["SIMSERVER"], "--port", "0",
                "--port-file", self.port_path,
                "--log", self.log_path, "--state", self.state_path]
        if self.demo:
            args.append("--demo")
        if self.scenario is not None:
            with open(self.scenario_path, "w", encoding="utf-8") as f:
                json.dump(self.scenario, f)
            args += ["--scenario", self.scenario_path]
        args += self.extra_args
        if os.path.exists(self.port_path):
            os.unlink(self.port_path)
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("simserver exited with %d: %s"
                                   % (self.process.returncode, self.server_stderr()))
            try:
                with open(self.port_path, encoding="ascii") as f:
                    text = f.read().strip()
                if text:
                    self.port = int(text)
                    return self
            except FileNotFoundError:
                pass
            time.sleep(0.02)
        self.stop()
        raise RuntimeError("simserver did not write its port in %.0f s" % timeout)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # -- what the server saw and holds -----------------------------------

    def requests(self, include_challenges=False):
        """Every request the server received, one dict each, in order.

        Requests answered with an authentication challenge (HTTP 401) are
        left out unless include_challenges is true.
        """
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, "rb") as f:
            # What follows the last line end is still being written: a test
            # that polls reads while the server works.
            lines = f.read().split(b"\n")[:-1]
        entries = [json.loads(line.decode("utf-8")) for line in lines if line.strip()]
        if include_challenges:
            return entries
        return [e for e in entries if e.get("http_status") == 200]

    def operations(self, pages=False):
        """The operations of the requests in order; a listing's run of
        Get-Jobs requests (the held jobs' numbers, then their pages) counts
        once unless pages is true."""
        operations = [e["operation"] for e in self.requests()]
        if pages:
            return operations
        return [o for i, o in enumerate(operations)
                if not (o == "Get-Jobs" and i > 0 and operations[i - 1] == "Get-Jobs")]

    def state(self):
        with open(self.state_path, encoding="utf-8") as f:
            return json.load(f)

    def job(self, job_id):
        """The attributes the server holds for one job as {name: values}, or None."""
        for job in self.state()["jobs"]:
            if job["id"] == job_id:
                return {name: a["values"] for name, a in job["attributes"].items()}
        return None

    def job_ids(self):
        return [job["id"] for job in self.state()["jobs"]]

    def printer(self, name):
        for printer in self.state()["printers"]:
            if printer["name"] == name:
                return {n: a["values"] for n, a in printer["attributes"].items()}
        return None

    def requests_of(self, user):
        """The requests whose requesting-user-name is user, in order."""
        return [r for r in self.requests()
                if (attribute(r, "requesting-user-name") or {}).get("values") == [user]]

    def wait_for_request(self, operation, user, timeout=30.0):
        """Waits until the server has answered a request of operation from
        user; returns the first."""
        deadline = time.monotonic() + timeout
        while True:
            for request in self.requests_of(user):
                if request["operation"] == operation:
                    return request
            if time.monotonic() > deadline:
                raise AssertionError("no %s from %s in %.0f s" % (operation, user, timeout))
            time.sleep(0.02)

    def end_hold(self, user, timeout=30.0):
        """Lets the request of user that a hold() fault holds go on, by the
        request that no program under test sends. The log shows a held
        request only once it was carried out, and one sent before the held
        request came does not end its hold, so it is sent again until the
        held request has been carried out."""
        deadline = time.monotonic() + timeout
        while True:
            done = subprocess.run(["lpstat", "-h", self.address, "-d"], env=self.env(),
                                  capture_output=True, timeout=60)
            assert done.returncode == 0, done.stderr
            for _ in range(25):
                if any(r.get("fault") == "silent" for r in self.requests_of(user)):
                    return
                time.sleep(0.02)
            if time.monotonic() > deadline:
                raise AssertionError("no held request of %s was let go in %.0f s"
                                     % (user, timeout))

    def server_stderr(self):
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


def hold(operation, user, seconds=30):
    """A fault that holds the first request of operation from user for
    seconds, or until SimServer.end_hold lets it go; other users' requests
    pass whenever they come."""
    return {"operation": operation, "action": "silent", "seconds": seconds, "count": 1,
            "until": "CUPS-Get-Default", "user": user}


def accounting(job, values=("INV-1", "555", "WP-7", "office")):
    """The job (a scenario entry) with the four accounting values that
    quillset -m asks of a job before it marks it."""
    names = ("mac-inv-num", "mac-owner-phone", "mac-workplace-id", "mac-distribution")
    given = [{"name": n, "tag": "textWithoutLanguage", "values": [v]} for n, v in zip(names, values)]
    return dict(job, attributes=job.get("attributes", []) + given)


def attribute(request, name, group=None):
    """The first attribute of a logged request with that name (and group)."""
    for a in request["attributes"]:
        if a["name"] == name and (group is None or a["group"] == group):
            return a
    return None


def encode_request(operation, attributes, request_id=1):
    """A minimal IPP/2.0 request for raw HTTP tests: the operation group with
    attributes-charset, attributes-natural-language and then attributes, a
    list of (value tag, name, str or int)."""
    def value(data):
        return data.to_bytes(4, "big") if isinstance(data, int) else data.encode()
    body = bytes([2, 0]) + operation.to_bytes(2, "big") + request_id.to_bytes(4, "big") + b"\x01"
    for tag, name, data in [(0x47, "attributes-charset", "utf-8"),
                            (0x48, "attributes-natural-language", "en")] + list(attributes):
        encoded = value(data)
        body += bytes([tag]) + len(name).to_bytes(2, "big") + name.encode()
        body += len(encoded).to_bytes(2, "big") + encoded
    return body + b"\x03"
