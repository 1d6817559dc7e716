"""Both programs talk TLS to a real CUPS scheduler, which makes its own
self-signed credentials; the client takes them as libcups 2.4 does by
default (no client.conf, a fresh HOME)."""

import pytest

from programs import binary, row, run, table
from cupsd import QUEUE

ENCRYPTED = "Connection now encrypted."


@pytest.fixture
def server(fresh_cupsd):
    server = fresh_cupsd()
    server.job_id = server.submit("alice", "secret plans", 2000)
    return server


def listing(server):
    return "Jobs waiting to be printed:\n" + table(row(server.job_id, "alice", "secret plans", 2048))


@pytest.mark.parametrize("args, extra_env", [
    (["quillset", "-E", "-l"], {}),
    (["sealprint", "-l"], {"CUPS_ENCRYPTION": "Required"}),
])
def test_encryption_is_really_used(server, args, extra_env):
    before = server.error_log().count(ENCRYPTED)
    done = run([binary(args[0])] + args[1:], server.env(**extra_env))
    assert done.out == listing(server)
    assert (done.stderr, done.status) == (b"", 0)
    assert server.error_log().count(ENCRYPTED) == before + 1


@pytest.mark.parametrize("program", ["quillset", "sealprint"])
def test_plain_connections_stay_plain(server, program):
    # The control: the same listing without encryption leaves no TLS trace,
    # so the count above is the programs' doing.
    before = server.error_log().count(ENCRYPTED)
    done = run([binary(program), "-l"], server.env(CUPS_ENCRYPTION="Never"))
    assert done.out == listing(server)
    assert (done.stderr, done.status) == (b"", 0)
    assert server.error_log().count(ENCRYPTED) == before


def test_a_tls_only_scheduler_answers_quillset_with_ssl(fresh_cupsd):
    server = fresh_cupsd(location_encryption="Required")
    done = run([binary("quillset"), "-E", "-p", QUEUE, "-q", "printer-info"],
                      server.env())
    assert (done.stdout, done.stderr, done.status) == (b"printer-info=Office printer\n", b"", 0)
    assert ENCRYPTED in server.error_log()

