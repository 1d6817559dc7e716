"""Runs a program that reads catalogues from fixed system directories with the
build's catalogues laid over those directories, in a private mount namespace,
so that nothing is installed on the machine."""

import os
import shutil
import subprocess
import tempfile

import pytest


def overlaid(args, overlays, workdir=None):
    """Returns argv that runs args with each target directory showing the files
    of its own plus those of the matching source directory (source wins).

    overlays: {target_dir: source_dir}. Needs root (or a user namespace that
    may mount); skips the test where neither is to be had.
    """
    if shutil.which("unshare") is None:
        pytest.skip("unshare is not available")
    workdir = workdir or tempfile.mkdtemp(prefix="overlay-")
    script = []
    for i, (target, source) in enumerate(sorted(overlays.items())):
        if not os.path.isdir(target):
            if os.geteuid() != 0:
                pytest.skip("%s does not exist and cannot be created" % target)
            # An empty directory is what the package creates too.
            os.makedirs(target, exist_ok=True)
        merged = os.path.join(workdir, "merged%d" % i)
        os.makedirs(merged)
        for name in os.listdir(target):
            os.symlink(os.path.join(target, name), os.path.join(merged, name))
        for name in os.listdir(source):
            dest = os.path.join(merged, name)
            if os.path.lexists(dest):
                os.unlink(dest)
            shutil.copy(os.path.join(source, name), dest)
        script.append('mount --bind "%s" "%s"' % (merged, target))
    script.append('exec "$@"')
    prefix = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        prefix = ["unshare", "--user", "--map-root-user", "--mount"]
    probe = subprocess.run(prefix + ["true"], capture_output=True)
    if probe.returncode != 0:
        pytest.skip("no mount namespace here: %s" % probe.stderr.decode(errors="replace"))
    return prefix + ["sh", "-c", "; ".join(script), "overlay"] + list(args)
