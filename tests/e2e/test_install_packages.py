"""The Debian packages as CPack builds them: their control data and contents,
lintian, and a life cycle in a root of their own. dpkg installs them there
with its own database (the machine's packages stay untouched), the programs
run there in a chroot whose /usr/share holds nothing but the packages' files,
and dpkg removes them again without a trace."""

import os
import re
import shutil
import subprocess

import pytest

from programs import run
from sealprint import JOBS

# What each package carries, besides its program in /usr/bin.
CONTENTS = {
    "sealprint": {"usr/share/tevra/translations/sealprint_de.qm",
                  "usr/share/tevra/translations/sealprint_ru.qm"},
    "quillset": {"usr/share/locale/de/LC_MESSAGES/quillset.mo",
                 "usr/share/locale/ru/LC_MESSAGES/quillset.mo"},
}
VERSIONS = {"sealprint": "27.28", "quillset": "1.0"}
# Host directories the programs need at run time: libraries, locales,
# configuration. Everything else in the root comes from the packages.
HOST_DIRS = ("usr/lib", "usr/lib64", "etc", "dev", "proc")


def check(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, timeout=120, **kwargs)
    assert result.returncode == 0, (argv, result.stdout.decode(), result.stderr.decode())
    return result.stdout.decode()


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    build = os.environ.get("E2E_BUILD_DIR")
    if not build or not os.path.exists(os.path.join(build, "CPackConfig.cmake")):
        pytest.skip("no build directory (set E2E_BUILD_DIR)")
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        if re.search(r"^SANITIZE:STRING=.+$", f.read(), re.M):
            pytest.skip("packages are made from a build without sanitizers")
    for tool in ("cpack", "dpkg", "dpkg-deb", "dpkg-shlibdeps"):
        if shutil.which(tool) is None:
            pytest.skip("%s is not installed" % tool)
    out = str(tmp_path_factory.mktemp("packages"))
    check(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
           "-B", out])
    debs = {}
    for name in os.listdir(out):
        if name.endswith(".deb"):
            debs[name.split("_")[0]] = os.path.join(out, name)
    assert sorted(debs) == ["quillset", "sealprint"]
    return debs


def field(deb, name):
    return check(["dpkg-deb", "--field", deb, name]).strip()


def depends(deb):
    return {d.split()[0] for d in field(deb, "Depends").split(", ")}


@pytest.mark.parametrize("package", ["sealprint", "quillset"])
def test_control_data_and_contents(packages, package):
    deb = packages[package]
    assert os.path.basename(deb) == "%s_%s_%s.deb" % (package, VERSIONS[package],
                                                      field(deb, "Architecture"))
    assert field(deb, "Package") == package
    assert field(deb, "Version") == VERSIONS[package]
    assert re.fullmatch(r"[^<>]+ <[^@\s]+@[^@\s]+\.[^@\s]+>", field(deb, "Maintainer"))
    assert field(deb, "Section") == "utils"

    listing = check(["dpkg-deb", "--contents", deb])
    files = {line.split()[-1].lstrip("./") for line in listing.splitlines()
             if not line.startswith("d")}
    assert files == CONTENTS[package] | {
        "usr/bin/" + package,
        "usr/share/man/man1/%s.1.gz" % package,
        "usr/share/bash-completion/completions/" + package,
        "usr/share/doc/%s/copyright" % package,
        "usr/share/doc/%s/changelog.gz" % package,
    }


def paragraphs(text):
    """The paragraphs of a deb822 file as {field: value}; a continued value
    keeps its lines."""
    result = []
    for block in text.split("\n\n"):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t"):
                fields[name] += "\n" + line.strip()
            elif line.strip():
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        if fields:
            result.append(fields)
    return result


@pytest.mark.parametrize("package", ["sealprint", "quillset"])
def test_copyright_is_machine_readable_and_names_the_apache_licence(packages, package, tmp_path):
    check(["dpkg-deb", "--extract", packages[package], str(tmp_path)])
    with open(tmp_path / "usr" / "share" / "doc" / package / "copyright", encoding="utf-8") as f:
        header, files, licence = paragraphs(f.read())
    assert header["Format"] == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    assert (files["Files"], files["License"]) == ("*", "Apache-2.0")
    assert licence["License"].startswith("Apache-2.0\n")
    assert '"/usr/share/common-licenses/Apache-2.0"' in licence["License"]
    # The source tree carries the full text that the package refers to.
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    with open(os.path.join(top, "LICENSE"), encoding="utf-8") as ours, \
            open("/usr/share/common-licenses/Apache-2.0", encoding="utf-8") as debian:
        assert ours.read() == debian.read()


@pytest.mark.parametrize("package,recommends", [
    ("sealprint", {"bash-completion", "qttranslations5-l10n"}),  # Qt's own texts translated
    ("quillset", {"bash-completion"}),
])
def test_recommends(packages, package, recommends):
    assert set(field(packages[package], "Recommends").split(", ")) == recommends


@pytest.mark.parametrize("package", ["sealprint", "quillset"])
def test_depends_names_the_package_of_every_library_and_the_binary_is_stripped(
        packages, package, tmp_path):
    check(["dpkg-deb", "--extract", packages[package], str(tmp_path)])
    program = str(tmp_path / "usr" / "bin" / package)
    dynamic = check(["readelf", "--dynamic", program])
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)
    assert needed
    owners = set()
    for library in needed:
        found = check(["dpkg-query", "--search", "*/" + library])
        owners |= {line.split(":")[0] for line in found.splitlines()
                   if "/lib32/" not in line and "/libx32/" not in line}
    assert owners <= depends(packages[package])
    assert ".symtab" not in check(["readelf", "--section-headers", program])


def test_lintian_finds_no_error_and_no_warning(packages):
    if shutil.which("lintian") is None:
        pytest.skip("lintian is not installed")
    result = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit"]
                            + sorted(packages.values()), capture_output=True, timeout=170)
    report = result.stdout.decode() + result.stderr.decode()
    assert [line for line in report.splitlines() if line.startswith(("E:", "W:"))] == []
    assert result.returncode == 0, report


@pytest.fixture
def root(tmp_path, packages):
    """An empty root with a dpkg database that knows only the packages ours
    depend on, as the machine has them installed: so dpkg checks the Depends
    for real, and the chroot gets those packages' libraries from the host."""
    root = tmp_path / "root"
    admin = root / "var" / "lib" / "dpkg"
    for sub in ("info", "updates"):
        (admin / sub).mkdir(parents=True)
    (admin / "available").write_text("")
    needed = set().union(*(depends(deb) for deb in packages.values()))
    status = check(["dpkg-query", "--status"] + sorted(needed))
    (admin / "status").write_text(status)
    for name in check(["dpkg-query", "--show", "--showformat", "${binary:Package}\n"]
                      + sorted(needed)).split():
        (admin / "info" / (name + ".list")).write_text("")
    for d in HOST_DIRS:
        if os.path.isdir("/" + d):
            (root / d).mkdir(parents=True)
    for link in ("bin", "lib", "lib64", "sbin"):
        if os.path.islink("/" + link):
            os.symlink(os.readlink("/" + link), str(root / link))
    return str(root)


def dpkg(root, *args):
    extra = [] if os.geteuid() == 0 else ["--force-not-root"]
    return check(["dpkg", "--root=" + root, "--log=" + root + "/../dpkg.log"] + extra
                 + list(args))


def in_root(root, argv):
    """argv that runs argv chrooted into root, with the host's libraries,
    locales and configuration bound in, in a private mount namespace."""
    binds = " ".join(d for d in HOST_DIRS if os.path.isdir(os.path.join(root, d)))
    script = ('for d in %s; do mount --rbind "/$d" "$0/$d" || exit 125; done; '
              'exec chroot "$0" "$@"' % binds)
    prefix = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        prefix = ["unshare", "--user", "--map-root-user", "--mount"]
    probe = subprocess.run(prefix + ["true"], capture_output=True, timeout=30)
    if probe.returncode != 0:
        pytest.skip("no mount namespace here: %s" % probe.stderr.decode(errors="replace"))
    return prefix + ["sh", "-c", script, root] + list(argv)


def tree(root):
    """Every path in root but dpkg's own database."""
    paths = set()
    for top, dirs, names in os.walk(root):
        rel = os.path.relpath(top, root)
        if rel.startswith("var"):
            continue
        paths |= {os.path.normpath(os.path.join(rel, n)) for n in dirs + names}
    return paths


def test_install_run_translated_and_remove_in_a_root_of_their_own(root, packages, simserver):
    before = tree(root)
    dpkg(root, "--install", packages["sealprint"], packages["quillset"])
    status = check(["dpkg-query", "--root=" + root, "--show",
                    "--showformat", "${Package} ${Version} ${db:Status-Abbrev}\n",
                    "sealprint", "quillset"])
    assert sorted(status.split("\n")[:2]) == ["quillset 1.0 ii ", "sealprint 27.28 ii "]

    server = simserver({"jobs": JOBS})
    env = dict(server.env(), HOME="/")

    def program(*argv, **locale):
        return run(in_root(root, argv), dict(env, **locale))

    assert program("/usr/bin/sealprint", "--version") == ("sealprint 27.28\n", "", 0)
    assert program("/usr/bin/quillset", "--version") == ("1.0\n", "", 0)
    out, err, status = program("/usr/bin/sealprint", "--help")
    assert (out.startswith("Usage: /usr/bin/sealprint [options] [jobid...]\n"), err, status) == \
        (True, "", 0)
    out, err, status = program("/usr/bin/quillset", "--help")
    assert (out.splitlines()[0], err, status) == ("Usage: quillset [OPTION]... [attributes...]",
                                                  "", 0)

    # The catalogues can only come from the packages: nothing else is in /usr/share.
    out, err, status = program("/usr/bin/sealprint", "--list", LC_ALL="de_DE.UTF-8")
    assert (out.splitlines()[0], err, status) == ("Aufträge, die auf den Druck warten:", "", 0)
    out, err, status = program("/usr/bin/quillset", "--list", LC_ALL="ru_RU.UTF-8")
    assert (out.splitlines()[0], err, status) == ("Задания, ожидающие печати:", "", 0)
    out, err, status = program("/usr/bin/quillset", "--help", LC_ALL="de_DE.UTF-8")
    assert (out.splitlines()[0], err, status) == ("Aufruf: quillset [OPTION]... [Attribute...]",
                                                  "", 0)

    dpkg(root, "--remove", "sealprint", "quillset")
    known = check(["dpkg-query", "--root=" + root, "--show", "--showformat", "${Package}\n"])
    assert {"sealprint", "quillset"} & set(known.split()) == set()
    assert tree(root) == before
    assert [n for n in os.listdir(os.path.join(root, "var/lib/dpkg/info"))
            if n.startswith(("sealprint", "quillset"))] == []
