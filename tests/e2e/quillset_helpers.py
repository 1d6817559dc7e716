"""What the quillset end-to-end tests share: running the program against a
simulated server and reading the requests it sent."""

import os

from conftest import binary, run


def quillset(server, *args, stdin=b"", env=None, timeout=90, **extra_env):
    """Runs quillset against server with a C locale; returns the completed process."""
    if env is None:
        env = server.env(**extra_env)
    return run([binary("quillset")] + list(args), env=env, stdin=stdin, timeout=timeout)


def text(data):
    return data.decode("utf-8", errors="replace")


def assert_result(result, status, stdout="", stderr=""):
    """Compares standard output, standard error and the status one by one."""
    assert text(result.stderr) == stderr, text(result.stderr)
    assert text(result.stdout) == stdout, text(result.stdout)
    assert result.returncode == status, result.returncode


def own_attributes(request):
    """(group, name, tag, values) of what a request carries after the
    charset and language that ippNewRequest puts first."""
    attrs = request["attributes"]
    assert [a["name"] for a in attrs[:2]] == ["attributes-charset",
                                               "attributes-natural-language"]
    return [(a["group"], a["name"], a["tag"], a.get("values", [])) for a in attrs[2:]]


def catalogue_dir(lang):
    """Where the build put quillset's catalogue for lang."""
    build = os.environ.get("E2E_BUILD_DIR", "")
    return os.path.join(build, "quillset", "locale", lang, "LC_MESSAGES")


REQUESTED = ["copies", "job-id", "job-k-octets", "job-name", "job-originating-user-name",
             "job-printer-uri", "job-priority", "job-state", "mac-job-mac", "mac-job-marked",
             "mac-job-origin"]
