"""Ending the servers a test started: only its own process, by its id."""

import signal
import subprocess


def stop_process(process, timeout=10.0):
    """SIGTERM, then SIGKILL if it has not ended within timeout seconds."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
