import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

from simserver import SimServer  # noqa: E402
# Fixtures of the tests against a real CUPS scheduler.
from cupsd import cupsd_operator, fresh_cupsd  # noqa: E402,F401


def pytest_sessionfinish(session, exitstatus):
    """A module whose tests all skipped (no cupsd, no valgrind, not root)
    exits 125, which CTest reports as skipped (SKIP_RETURN_CODE), not as passed."""
    stats = session.config.pluginmanager.get_plugin("terminalreporter").stats
    outcomes = {key for key, reports in stats.items() if key and reports} - {"warnings"}
    if exitstatus == pytest.ExitCode.OK and outcomes == {"skipped"}:
        session.exitstatus = 125


@pytest.fixture
def simserver(tmp_path):
    """Factory: simserver(scenario) starts a server that the test owns."""
    servers = []

    def start(scenario=None, demo=False, extra_args=()):
        workdir = tmp_path / ("server%d" % len(servers))
        workdir.mkdir()
        server = SimServer(scenario, demo=demo, workdir=str(workdir),
                           extra_args=extra_args).start()
        servers.append(server)
        return server

    yield start
    for server in servers:
        server.stop()
