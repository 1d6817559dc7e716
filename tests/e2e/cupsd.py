"""Starts Debian's CUPS scheduler (cupsd) for a test, sandboxed under a
temporary directory on a free loopback port, and reads what it holds.

Nothing of the machine's own CUPS is touched: the scheduler gets its own
ServerRoot, spool, cache, state, logs, TempDir and keychain, listens on
127.0.0.1 only and has no Unix socket.
"""

import grp
import os
import plistlib
import pwd
import re
import secrets
import shutil
import socket
import subprocess
import tempfile
import time

import pytest

from servers import Server

TEMPLATES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cupsd")
QUEUE = "office"
# The scheduler runs its helpers as this user; Debian's cups-daemon creates it.
CUPS_USER = "lp"
CUPS_GROUP = "lp"


def require_cupsd():
    """Skips the test loudly where a real scheduler cannot be started."""
    for tool in ("cupsd", "lp", "lpstat", "ipptool"):
        if shutil.which(tool, path=os.environ.get("PATH", "") + ":/usr/sbin") is None:
            pytest.skip("%s is not installed (scripts/install-deps.sh)" % tool)
    if os.geteuid() != 0:
        pytest.skip("the sandboxed cupsd must be started as root")
    try:
        pwd.getpwnam(CUPS_USER)
        grp.getgrnam(CUPS_GROUP)
    except KeyError:
        pytest.skip("user %s is missing (cups-daemon creates it)" % CUPS_USER)


def _tool(name):
    return shutil.which(name, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")


def _retry(args, attempts=20):
    """Runs a shadow-utils command, retrying while another process holds the
    lock on /etc/passwd (parallel test files create their operators too)."""
    for _ in range(attempts):
        done = subprocess.run(args, capture_output=True, timeout=30)
        if done.returncode == 0:
            return
        if b"lock" not in done.stderr:
            break
        time.sleep(0.2)
    raise RuntimeError("%s failed: %s" % (" ".join(args), done.stderr.decode(errors="replace")))


class Operator:
    """A local account in its own group, which the scheduler takes as its
    SystemGroup, with a password that PAM checks. Removed by remove()."""

    def __init__(self):
        # Unique per process: test files may run in parallel.
        self.name = "e2eop%d" % os.getpid()
        self.group = self.name
        self.password = "pw-" + secrets.token_hex(8)

    def create(self):
        if self._exists():
            self.remove()
        _retry([_tool("useradd"), "--no-create-home", "--user-group",
                "--shell", "/usr/sbin/nologin", self.name])
        done = subprocess.run([_tool("chpasswd")], input=("%s:%s\n" % (self.name, self.password)).encode(),
                              capture_output=True, timeout=30)
        if done.returncode != 0:
            self.remove()
            raise RuntimeError("chpasswd failed: %s" % done.stderr.decode(errors="replace"))
        return self

    def _exists(self):
        try:
            pwd.getpwnam(self.name)
            return True
        except KeyError:
            return False

    def remove(self):
        if self._exists():
            _retry([_tool("userdel"), self.name])
        try:
            grp.getgrnam(self.group)
            _retry([_tool("groupdel"), self.group])
        except KeyError:
            pass


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cupsd(Server):
    """One sandboxed cupsd with one stopped queue on file:///dev/null.

    operator: the Operator whose group is the SystemGroup.
    location_encryption: "Required" makes every request need TLS.
    preserve_job_files: "Yes" keeps the documents of finished jobs, so that
    they can be restarted.
    log_level: of the error log; "debug2" logs each job get_jobs walks.
    """

    def __init__(self, workdir, operator, location_encryption="IfRequested",
                 preserve_job_files="No", log_level="debug"):
        self.root = workdir
        self.operator = operator
        self.location_encryption = location_encryption
        self.preserve_job_files = preserve_job_files
        self.log_level = log_level
        self.etc = os.path.join(workdir, "etc")
        self.spool = os.path.join(workdir, "spool")
        self.logs = os.path.join(workdir, "log")
        self.home = os.path.join(workdir, "home")
        self.files = os.path.join(workdir, "files")

    @property
    def user(self):
        """The operator is the requesting user of every client."""
        return self.operator.name

    # -- life cycle -------------------------------------------------------

    def _write_config(self):
        values = {
            "ROOT": self.root, "ETC": self.etc, "SPOOL": self.spool, "LOGS": self.logs,
            "PORT": str(self.port), "USER": CUPS_USER, "GROUP": CUPS_GROUP,
            "SYSTEM_GROUP": self.operator.group, "QUEUE": QUEUE,
            "ENCRYPTION": self.location_encryption,
            "PRESERVE_JOB_FILES": self.preserve_job_files, "LOGLEVEL": self.log_level,
        }
        for name in ("cupsd.conf", "cups-files.conf", "printers.conf"):
            with open(os.path.join(TEMPLATES, name + ".in"), encoding="utf-8") as f:
                text = f.read()
            for key, value in values.items():
                text = text.replace("@%s@" % key, value)
            path = os.path.join(self.etc, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            # printers.conf holds the queue's state and is rewritten by cupsd.
            os.chmod(path, 0o600 if name == "printers.conf" else 0o640)

    def _make_dirs(self):
        uid = 0
        gid = grp.getgrnam(CUPS_GROUP).gr_gid
        # The scheduler and its helpers (user lp) must traverse up to their
        # directories; pytest's own temporary directories are private.
        os.chmod(self.root, 0o755)
        layout = [("etc", 0o755), ("etc/ppd", 0o755), ("etc/ssl", 0o700),
                  ("spool", 0o710), ("spool/tmp", 0o1770), ("cache", 0o770),
                  ("state", 0o755), ("log", 0o755), ("home", 0o700), ("files", 0o755)]
        for name, mode in layout:
            path = os.path.join(self.root, name)
            os.makedirs(path, exist_ok=True)
            os.chown(path, uid, gid)
            os.chmod(path, mode)

    def start(self, timeout=15.0, port=None):
        """Starts the scheduler, on port when given (a restart keeps its
        port and everything it holds)."""
        require_cupsd()
        self._make_dirs()
        for _ in range(1 if port else 3):
            self.port = port or _free_port()
            self._write_config()
            self.stderr_path = os.path.join(self.logs, "cupsd.stderr")
            with open(self.stderr_path, "wb") as err:
                self.process = subprocess.Popen(
                    [_tool("cupsd"), "-f", "-c", os.path.join(self.etc, "cupsd.conf"),
                     "-s", os.path.join(self.etc, "cups-files.conf")],
                    stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                    env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C"})
            if self._wait_ready(timeout):
                return self
            self.stop()
            # Someone else took the port between our probe and cupsd's bind.
            if "Address already in use" not in self.error_log():
                break
        raise RuntimeError("cupsd did not start on 127.0.0.1:%d:\n%s\n%s"
                           % (self.port, self._read(self.stderr_path), self.error_log()[-3000:]))

    def _wait_ready(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                    pass
                done = subprocess.run(["lpstat", "-h", self.address, "-p", QUEUE],
                                      env=self.env(), capture_output=True, timeout=10)
                if done.returncode == 0:
                    return True
            except OSError:
                pass
            time.sleep(0.05)
        return False

    def restart(self, between=None):
        """Stops the scheduler, calls between() if given, and starts it
        again on the same port."""
        self.stop()
        if between:
            between()
        return self.start(port=self.port)

    # -- filling the queue ------------------------------------------------

    def submit(self, owner, name, size, label=None):
        """Submits a held job of size bytes as owner; returns its number.

        With label, the job carries mac-job-mac as textWithLanguage, as the
        labelled server sets it (sent with ipptool, which lp cannot do)."""
        path = os.path.join(self.files, "job%d-%d" % (len(os.listdir(self.files)), size))
        with open(path, "wb") as f:
            f.write(b"x" * size)
        if label is None:
            done = subprocess.run(["lp", "-h", self.address, "-d", QUEUE, "-H", "indefinite",
                                   "-U", owner, "-t", name, path],
                                  env=self.env(), capture_output=True, timeout=30)
            match = re.search(rb"request id is %s-(\d+)" % QUEUE.encode(), done.stdout)
            if done.returncode != 0 or not match:
                raise RuntimeError("lp failed: %r %r" % (done.stdout, done.stderr))
            return int(match.group(1))
        test = ("{\n OPERATION Print-Job\n GROUP operation-attributes-tag\n"
                " ATTR charset attributes-charset utf-8\n"
                " ATTR naturalLanguage attributes-natural-language en\n"
                " ATTR uri printer-uri $uri\n"
                " ATTR name requesting-user-name \"%s\"\n"
                " ATTR name job-name \"%s\"\n"
                " GROUP job-attributes-tag\n"
                " ATTR keyword job-hold-until indefinite\n"
                " ATTR textWithLanguage mac-job-mac \"%s\"\n"
                " FILE $filename\n"
                " EXPECT job-id OF-TYPE integer\n}\n" % (owner, name, label))
        # Plain text output: ipptool 2.4's XML output crashes on a
        # textWithLanguage value that it sends without a language.
        done = self._ipptool(test, "/printers/" + QUEUE, ["-tv", "-f", path])
        match = re.search(rb"job-id \(integer\) = (\d+)", done.stdout)
        if done.returncode != 0 or not match:
            raise RuntimeError("Print-Job failed: %r %r" % (done.stdout[-2000:], done.stderr))
        return int(match.group(1))

    def cancel(self, job_id, purge=False):
        """Cancels a job as the operator; with purge, its history goes too."""
        test = ("{\n OPERATION Cancel-Job\n GROUP operation-attributes-tag\n"
                " ATTR charset attributes-charset utf-8\n"
                " ATTR naturalLanguage attributes-natural-language en\n"
                " ATTR uri job-uri ipp://localhost/jobs/%d\n"
                " ATTR name requesting-user-name \"%s\"\n"
                "%s}\n" % (job_id, self.operator.name,
                            " ATTR boolean purge-job true\n" if purge else ""))
        response = self.ipp(test)
        assert response["_status"] == "successful-ok", response

    # -- what the scheduler holds -----------------------------------------

    def _ipptool(self, test, resource, args):
        test_path = os.path.join(self.root, "request%d.test" % time.monotonic_ns())
        with open(test_path, "w", encoding="utf-8") as f:
            f.write(test)
        return subprocess.run(["ipptool", "-T", "20"] + list(args)
                              + ["ipp://%s%s" % (self.address, resource), test_path],
                              env=self.env(), capture_output=True, timeout=60)

    def ipp(self, test, resource="/"):
        """Runs one ipptool request; returns its response attributes as
        {name: value or list} of the operation group and the first object
        group, plus "_status" and "_groups" (the list of object groups)."""
        done = self._ipptool(test, resource, ["-X"])
        try:
            plist = plistlib.loads(done.stdout)
            result = plist["Tests"][0]
        except Exception as error:
            raise RuntimeError("ipptool gave no result (%s): %r %r"
                               % (error, done.stdout[-2000:], done.stderr)) from error
        groups = result.get("ResponseAttributes", [])
        answer = {"_status": result.get("StatusCode"), "_groups": groups[1:]}
        for group in groups[:2]:
            for key, value in group.items():
                answer.setdefault(key, value)
        return answer

    def get_jobs(self, which="not-completed", user=None):
        """The scheduler's own Get-Jobs, as the operator: [{attr: value}]."""
        test = ("{\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
                " ATTR charset attributes-charset utf-8\n"
                " ATTR naturalLanguage attributes-natural-language en\n"
                " ATTR uri printer-uri $uri\n"
                " ATTR name requesting-user-name \"%s\"\n"
                " ATTR keyword which-jobs %s\n"
                " ATTR keyword requested-attributes job-id,job-state,job-name,"
                "job-originating-user-name,job-k-octets,job-priority,copies\n}\n"
                % (user or self.operator.name, which))
        response = self.ipp(test)
        assert response["_status"] == "successful-ok", response
        return response["_groups"]

    def job(self, job_id):
        """One job's attributes by Get-Job-Attributes, or None if unknown."""
        test = ("{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                " ATTR charset attributes-charset utf-8\n"
                " ATTR naturalLanguage attributes-natural-language en\n"
                " ATTR uri job-uri ipp://localhost/jobs/%d\n"
                " ATTR name requesting-user-name \"%s\"\n"
                " ATTR keyword requested-attributes all\n}\n" % (job_id, self.operator.name))
        response = self.ipp(test)
        if response["_status"] == "client-error-not-found":
            return None
        assert response["_status"] == "successful-ok", response
        return response["_groups"][0]

    def subscriptions(self):
        """The server-wide subscriptions the scheduler holds, as the
        operator sees them: [{attr: value}]."""
        test = ("{\n OPERATION Get-Subscriptions\n GROUP operation-attributes-tag\n"
                " ATTR charset attributes-charset utf-8\n"
                " ATTR naturalLanguage attributes-natural-language en\n"
                " ATTR uri printer-uri ipp://localhost/\n"
                " ATTR name requesting-user-name \"%s\"\n}\n" % self.operator.name)
        response = self.ipp(test)
        if response["_status"] == "client-error-not-found":
            return []
        assert response["_status"] == "successful-ok", response
        return response["_groups"]

    def printer(self):
        test = ("{\n OPERATION Get-Printer-Attributes\n GROUP operation-attributes-tag\n"
                " ATTR charset attributes-charset utf-8\n"
                " ATTR naturalLanguage attributes-natural-language en\n"
                " ATTR uri printer-uri $uri\n"
                " ATTR name requesting-user-name \"%s\"\n}\n" % self.operator.name)
        response = self.ipp(test, "/printers/" + QUEUE)
        assert response["_status"] == "successful-ok", response
        return response["_groups"][0]

    # -- logs -------------------------------------------------------------

    @staticmethod
    def _read(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def error_log(self):
        return self._read(os.path.join(self.logs, "error_log"))

    def access_log(self):
        return self._read(os.path.join(self.logs, "access_log"))

    def logged(self, pattern, timeout=10.0):
        """Whether a line of the access log matches pattern (a regular
        expression) within timeout: cupsd writes a request's line only after
        its answer has gone out, so the client may be done before it."""
        deadline = time.monotonic() + timeout
        while not re.search(pattern, self.access_log(), re.M):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True


def start_cupsd(directory, operator, **options):
    """Starts a scheduler in a fresh directory under directory."""
    workdir = tempfile.mkdtemp(prefix="cupsd-", dir=directory)
    return Cupsd(workdir, operator, **options).start()


# -- fixtures (made available to the test files through conftest.py) -------

_operators = []


@pytest.fixture(scope="session")
def cupsd_operator():
    """The SystemGroup account, created once for the test run."""
    require_cupsd()
    operator = Operator()
    operator.name = operator.group = "%s%d" % (operator.name, len(_operators))
    _operators.append(operator)
    operator.create()
    yield operator
    operator.remove()


@pytest.fixture
def fresh_cupsd(cupsd_operator, tmp_path):
    """Factory: fresh_cupsd(**options) starts a scheduler that the test owns."""
    servers = []

    def start(**options):
        server = start_cupsd(str(tmp_path), cupsd_operator, **options)
        servers.append(server)
        return server

    yield start
    for server in servers:
        server.stop()
