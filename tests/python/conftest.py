import os
import subprocess

import pytest

import kyrin

KYRIN_CLI = os.environ.get("KYRIN_CLI", "kyrin-cli")


def run_cli(*args, env=None, cwd=None, check=True, text=True):
    """Runs the built kyrin-cli; returns the finished process."""
    full_env = dict(os.environ)
    full_env.pop("KYRIN_SIM_FAULTS", None)
    full_env.update(env or {})
    done = subprocess.run([KYRIN_CLI, *args], capture_output=True, text=text, env=full_env, cwd=cwd)
    if check and done.returncode != 0:
        raise AssertionError(f"kyrin-cli {' '.join(args)} ended with {done.returncode}: {done.stderr}")
    return done


@pytest.fixture
def cli():
    return run_cli


@pytest.fixture(autouse=True)
def no_faults(monkeypatch):
    # A fault switched on in the caller's environment would change every test.
    monkeypatch.delenv("KYRIN_SIM_FAULTS", raising=False)
    monkeypatch.delenv("KYRIN_SIM_ROUND_TRIP_US", raising=False)


@pytest.fixture(params=["parallel", "usb"])
def sensor(request):
    with kyrin.open(adapter=request.param, simulate=True) as s:
        yield s
