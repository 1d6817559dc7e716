"""What the quillset tests share: the program and its hint after a usage
error, a job of a scenario, the requests it sent, and where its
catalogues are."""

import os

from programs import run_program

# The line that follows every usage error.
HINT = "Try `quillset --help' for more information.\n"


def quillset(server, *args, **options):
    """Runs quillset against the server (see programs.run_program)."""
    return run_program("quillset", server, *args, **options)


def assert_result(result, status, stdout="", stderr=""):
    """Compares standard output, standard error and the status one by one."""
    assert result.err == stderr, result.err
    assert result.out == stdout, result.out
    assert result.status == status, result.status


def job(job_id, **fields):
    """A job of a scenario: alice's held "jobN" of 1 KiB unless fields say
    otherwise; a field None is left out."""
    entry = {"id": job_id, "state": 4, "owner": "alice", "name": "job%d" % job_id,
             "job-k-octets": 1}
    entry.update(fields)
    return {k: v for k, v in entry.items() if v is not None}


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
