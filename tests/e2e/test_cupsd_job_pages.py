"""The listing page by page against a real CUPS scheduler: cupsd 2.4 lists
all jobs in job-number order and honours limit and first-job-id there, so
that jobs of different priorities (which cupsd lists first among the jobs
not completed) are all shown once, and jobs added and removed between two
pages are neither missed nor shown twice. A proxy between the program and
the scheduler holds the second page back while the jobs change."""

import socket
import subprocess
import threading

import pytest

from programs import binary, listed, run

PAGE = {"PRINTSERVER_TEST_PAGE_JOBS": "2"}
PRIORITIES = [10, 90, 50, 90, 1, 70, 30]


class PausingProxy:
    """Forwards connections to the scheduler; before the request numbered
    pause_at (counted over all connections) goes on, runs hook."""

    def __init__(self, target, pause_at, hook):
        self.target, self.pause_at, self.hook = target, pause_at, hook
        self.requests = 0
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.address = "127.0.0.1:%d" % self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(self.target)
            threading.Thread(target=self._pipe, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self._pipe, args=(server, client, False), daemon=True).start()

    def _pipe(self, source, sink, from_client):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                # libcups sends a request's header in one piece, and only
                # after the answer to the one before.
                if from_client and data.startswith(b"POST "):
                    self.requests += 1
                    if self.requests == self.pause_at:
                        self.hook()
                sink.sendall(data)
        except OSError:
            pass
        finally:
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()


def set_priority(server, job_id, priority):
    done = subprocess.run(["lp", "-h", server.address, "-i", str(job_id), "-q", str(priority)],
                          env=server.env(), capture_output=True, timeout=30)
    assert done.returncode == 0, done.stderr


@pytest.mark.parametrize("program", ["quillset", "sealprint"])
def test_pages_on_cupsd(fresh_cupsd, program):
    server = fresh_cupsd()
    ids = [server.submit("alice", "job%d" % i, 10) for i in range(len(PRIORITIES))]
    for job_id, priority in zip(ids, PRIORITIES):
        set_priority(server, job_id, priority)
    # cupsd itself lists the jobs not completed by priority, not by number.
    by_priority = [j["job-id"] for j in server.get_jobs()]
    assert by_priority != sorted(by_priority)

    result = run([binary(program), "-l"], server.env(**PAGE))
    assert result.status == 0, result
    assert listed(result.out) == sorted(ids)

    # Between the first and the second page: a listed job and one not yet
    # listed are deleted, and a job is added.
    added = []

    def change():
        server.cancel(ids[0], purge=True)
        server.cancel(ids[4], purge=True)
        added.append(server.submit("bob", "late", 10))

    proxy = PausingProxy(("127.0.0.1", server.port), 2, change)
    try:
        env = server.env(**PAGE)
        env["CUPS_SERVER"] = proxy.address
        result = run([binary(program), "-l"], env)
    finally:
        proxy.close()
    assert result.status == 0, result
    shown = listed(result.out)
    assert len(shown) == len(set(shown)), shown
    assert set(shown) == (set(ids) - {ids[4]}) | set(added)
