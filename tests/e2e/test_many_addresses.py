"""A server whose name has forty addresses, of which only the last accepts:
both programs try every address within their connect time-out and reach
it, and when none accepts they give the reason the addresses gave. (libcups
alone spends sealprint's 3 seconds on the first thirty and says "Connection
timed out" at once.) The name is given its addresses by a hosts file of the
test's own, mounted over /etc/hosts for the program alone."""

import os
import shutil
import socket
import subprocess

import pytest

from programs import Result, binary
from relay import Relay
from sealprint import JOBS

NAME = "printserver.test"
ADDRESSES = ["127.0.0.%d" % n for n in range(2, 42)]  # 127.0.0.1 would be sorted first


@pytest.fixture
def hosts(tmp_path):
    path = tmp_path / "hosts"
    path.write_text("127.0.0.1 localhost\n" + "".join("%s %s\n" % (a, NAME) for a in ADDRESSES))
    if shutil.which("unshare") is None or subprocess.run(
            ["unshare", "--mount", "mount", "--bind", str(path), "/etc/hosts"],
            capture_output=True).returncode != 0:
        pytest.skip("no mount namespace here to give the name its addresses")
    return path


def run_with_hosts(hosts, program, env, *args):
    script = 'mount --bind "$0" /etc/hosts && exec "$@"'
    done = subprocess.run(["unshare", "--mount", "sh", "-c", script, str(hosts),
                           binary(program)] + list(args),
                          env=env, capture_output=True, timeout=60, start_new_session=True,
                          stdin=subprocess.DEVNULL)
    return Result.of(done)


@pytest.mark.parametrize("program,args", [("sealprint", ["-l"]), ("quillset", ["-l"])])
def test_the_last_of_forty_addresses_is_reached(simserver, hosts, program, args):
    server = simserver({"jobs": JOBS})
    # Listens on the last address and hands each connection on to the server.
    relay = Relay(("127.0.0.1", server.port), host=ADDRESSES[-1])
    try:
        expected = run_with_hosts(hosts, program, server.env(), *args)
        got = run_with_hosts(hosts, program,
                             server.env(CUPS_SERVER="%s:%d" % (NAME, relay.port)), *args)
    finally:
        relay.close()
    assert expected.status == 0, expected
    assert got == expected
    # Two listings, each one page.
    assert server.operations(pages=True) == ["Get-Jobs"] * 2


@pytest.mark.parametrize("program,line", [
    ("sealprint", "Unable to connect to server: %s on port %d: Connection refused\n"),
    ("quillset", 'Unable to connect to server "%s" on port %d - Connection refused\n'
                 "Name the print server with -H HOST[:PORT] or in the CUPS_SERVER variable\n"),
])
def test_forty_refusing_addresses_give_their_reason(hosts, program, line):
    # A port that nothing listens on at any of the addresses.
    with socket.create_server((ADDRESSES[-1], 0)) as probe:
        port = probe.getsockname()[1]
    env = {k: v for k, v in os.environ.items() if not k.startswith(("CUPS_", "LC_"))}
    env.update(CUPS_SERVER="%s:%d" % (NAME, port), LC_ALL="C")
    result = run_with_hosts(hosts, program, env, "-l")
    assert (result.out, result.err) == ("", line % (NAME, port))
    assert result.status == (1 if program == "sealprint" else 2)
