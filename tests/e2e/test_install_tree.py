"""`cmake --install` of the build, staged under DESTDIR: what lands where,
and that the installed manual pages and programs work from there."""

import gzip
import os
import subprocess

import pytest

PREFIX = "/opt/sealprint-tools"
# The two directories the programs name absolutely, whatever the prefix.
CATALOGUES = ("/usr/share/tevra/translations/", "/usr/share/locale/")

EXPECTED = {
    PREFIX + "/bin/sealprint",
    PREFIX + "/bin/quillset",
    PREFIX + "/share/man/man1/sealprint.1.gz",
    PREFIX + "/share/man/man1/quillset.1.gz",
    PREFIX + "/share/bash-completion/completions/sealprint",
    PREFIX + "/share/bash-completion/completions/quillset",
    PREFIX + "/share/doc/sealprint/copyright",
    PREFIX + "/share/doc/sealprint/changelog.gz",
    PREFIX + "/share/doc/quillset/copyright",
    PREFIX + "/share/doc/quillset/changelog.gz",
    "/usr/share/tevra/translations/sealprint_de.qm",
    "/usr/share/tevra/translations/sealprint_ru.qm",
    "/usr/share/locale/de/LC_MESSAGES/quillset.mo",
    "/usr/share/locale/ru/LC_MESSAGES/quillset.mo",
}


@pytest.fixture(scope="module")
def staged(tmp_path_factory):
    build = os.environ.get("E2E_BUILD_DIR")
    if not build or not os.path.exists(os.path.join(build, "cmake_install.cmake")):
        pytest.skip("no build directory (set E2E_BUILD_DIR)")
    destdir = str(tmp_path_factory.mktemp("destdir"))
    result = subprocess.run(["cmake", "--install", build, "--prefix", PREFIX],
                            env=dict(os.environ, DESTDIR=destdir),
                            capture_output=True, timeout=120)
    assert result.returncode == 0, result.stderr.decode()
    files = set()
    for top, _, names in os.walk(destdir):
        for name in names:
            files.add(os.path.join(top, name)[len(destdir):])
    return destdir, files


def test_files_go_under_the_prefix_and_the_catalogue_directories(staged):
    _, files = staged
    assert EXPECTED <= files
    outside = [f for f in files if not f.startswith((PREFIX + "/",) + CATALOGUES)]
    assert outside == []


@pytest.mark.parametrize("program,name_line", [
    ("sealprint", "sealprint - mark, release, list and delete held print jobs"),
    ("quillset", "quillset - print or set the attributes of print jobs and printers, "
                 "list and mark held jobs"),
])
def test_manual_pages_render_without_warnings(staged, program, name_line):
    destdir, _ = staged
    page = destdir + PREFIX + "/share/man/man1/%s.1.gz" % program
    with gzip.open(page) as f:
        assert f.read().startswith(b".TH %s 1 " % program.upper().encode())
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    rendered = subprocess.run(["man", "--warnings=w", "-l", page], env=env,
                              capture_output=True, timeout=60)
    assert (rendered.stderr, rendered.returncode) == (b"", 0)
    assert b"SYNOPSIS" in rendered.stdout and b"EXIT STATUS" in rendered.stdout
    # What whatis and apropos will show.
    whatis = subprocess.run(["lexgrog", page], capture_output=True, timeout=60)
    assert whatis.returncode == 0
    assert whatis.stdout.decode().strip() == '%s: "%s"' % (page, name_line)


@pytest.mark.parametrize("program,version", [
    ("sealprint", b"sealprint 27.28\n"),
    ("quillset", b"1.0\n"),
])
def test_installed_programs_run(staged, program, version):
    destdir, _ = staged
    result = subprocess.run([destdir + PREFIX + "/bin/" + program, "--version"],
                            env=dict(os.environ, LC_ALL="C"), stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=60)
    assert (result.stdout, result.stderr, result.returncode) == (version, b"", 0)
