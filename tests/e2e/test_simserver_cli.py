"""The simulated server's command line: help, bad scenario files, port file."""

import os
import subprocess


def simserver_run(*args, timeout=30):
    return subprocess.run([os.environ["SIMSERVER"], *args], capture_output=True, text=True,
                          timeout=timeout)


def test_help():
    done = simserver_run("--help")
    assert done.returncode == 0
    for option in ("--port", "--port-file", "--scenario", "--demo", "--log", "--state"):
        assert option in done.stdout


def test_a_scenario_that_cannot_be_read_stops_it_at_start(tmp_path):
    missing = str(tmp_path / "missing.json")
    done = simserver_run("--scenario", missing, "--port-file", str(tmp_path / "port"))
    assert done.returncode == 1
    assert done.stderr == "simserver: scenario %s: cannot be read: No such file or directory\n" % missing
    assert not (tmp_path / "port").exists()


def test_a_malformed_scenario_stops_it_at_start(tmp_path):
    broken = tmp_path / "broken.json"
    broken.write_text('{"jobs": [{"id": 17}, {"name": "no id"}]}')
    done = simserver_run("--scenario", str(broken))
    assert done.returncode == 1
    assert done.stderr == 'simserver: scenario %s: jobs[1]: a job needs an "id"\n' % broken
    broken.write_text('{"jobs": [')
    done = simserver_run("--scenario", str(broken))
    assert done.returncode == 1
    assert done.stderr.startswith("simserver: scenario %s: not valid JSON: " % broken)


def test_port_file_log_and_state_at_start(simserver):
    server = simserver({"jobs": [{"id": 17}]})
    with open(server.port_path, encoding="ascii") as f:
        assert f.read() == "%d\n" % server.port
    assert server.requests(include_challenges=True) == []
    assert server.job_ids() == [17]
    assert [p["name"] for p in server.state()["printers"]] == ["office"]
    assert not [name for name in os.listdir(server.workdir) if ".tmp." in name]


def test_bad_command_line():
    assert simserver_run("--demo", "--scenario", "x.json").returncode == 2
    assert simserver_run("--port", "65536").returncode == 2
    assert simserver_run("--colour").returncode == 2
