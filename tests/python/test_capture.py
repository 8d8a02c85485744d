"""Sensor.capture and Sensor.capture_iter on the simulated sensor (real time, short runs)."""
import signal
import threading
import time

import numpy as np
import pytest

import kyrin

OUTPUTS = ["SUPPLY_OUT", "XGYRO_OUT", "YGYRO_OUT", "ZGYRO_OUT", "XACCL_OUT", "YACCL_OUT", "ZACCL_OUT",
           "XMAGN_OUT", "YMAGN_OUT", "ZMAGN_OUT", "TEMP_OUT", "AUX_ADC"]


def test_every_sample_of_a_thousand_is_kept(sensor):
    data, summary = sensor.capture(samples=1000)
    assert data.dtype.names == ("time", *OUTPUTS, "new_data")
    assert data.shape == (1000,)
    # Each sample once: fresh on every channel, in time order, none handed out twice.
    assert (summary.kept, summary.repeated, summary.interrupted) == (1000, 0, False)
    assert data["new_data"].all()
    assert data["time"][0] == 0.0 and (np.diff(data["time"]) > 0).all()
    assert summary.period == pytest.approx(1 / 819.2, rel=1e-3)
    # Physical units: the simulated supply and temperature.
    assert data["SUPPLY_OUT"] == pytest.approx(5.0, abs=0.01)
    assert data["TEMP_OUT"] == pytest.approx(25.0, abs=0.5)


def test_passes_of_single_reads_for_a_time(sensor):
    data, summary = sensor.capture(seconds=0.2, channels="X Gyro, ZGYRO_OUT", every_sample=False)
    assert data.dtype.names == ("time", "XGYRO_OUT", "ZGYRO_OUT", "new_data")
    assert data["new_data"].shape == (len(data), 2)
    assert 0 < data["time"][-1] <= 0.2
    # The passes outrun the sensor: most find nothing new.
    assert summary.kept == len(data) and summary.repeated > 0
    assert not data["new_data"].all()


def test_channels_as_a_list_in_register_order(sensor):
    data, _ = sensor.capture(samples=5, channels=["Temp", "x gyro"])
    assert data.dtype.names == ("time", "XGYRO_OUT", "TEMP_OUT", "new_data")


def test_the_iterator_takes_chunks(sensor):
    run = sensor.capture_iter(chunk=100, samples=250, channels="all")
    chunks = list(run)
    assert [len(c) for c in chunks] == [100, 100, 50]
    times = np.concatenate([c["time"] for c in chunks])
    assert (np.diff(times) > 0).all()  # one time line across the chunks
    assert run.summary.kept == 250


def interrupt_after(seconds, handler=signal.default_int_handler):
    """Delivers a signal whose handler acts as Ctrl-C does, while the call runs."""
    previous = signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    return previous


@pytest.fixture
def alarm():
    yield interrupt_after
    signal.setitimer(signal.ITIMER_REAL, 0)
    signal.signal(signal.SIGALRM, signal.SIG_DFL)


def test_ctrl_c_ends_a_capture_with_what_was_taken(alarm):
    with kyrin.open(adapter="usb", simulate=True) as s:
        alarm(0.3)
        start = time.monotonic()
        data, summary = s.capture(seconds=60)
        assert time.monotonic() - start < 10
        assert summary.interrupted and len(data) == summary.kept
        # The sensor is still usable.
        assert s.read("SUPPLY_OUT").value > 0

        run = s.capture_iter(chunk=10**9)
        alarm(0.3)
        chunks = list(run)
        assert len(chunks) == 1 and run.summary.interrupted and len(chunks[0]) == run.summary.kept


def test_an_error_raised_by_a_signal_handler_ends_the_capture(alarm):
    def fail(*_):
        raise RuntimeError("from the handler")

    with kyrin.open(adapter="usb", simulate=True) as s:
        alarm(0.2, fail)
        with pytest.raises(RuntimeError, match="from the handler"):
            s.capture(seconds=60)


def test_the_gil_is_free_while_capturing():
    with kyrin.open(adapter="usb", simulate=True) as s:
        result = {}
        worker = threading.Thread(target=lambda: result.update(summary=s.capture(samples=400)[1]))
        worker.start()
        spins = 0
        while worker.is_alive():
            spins += 1
        worker.join()
        assert result["summary"].kept == 400
        assert spins > 10000  # a held GIL would have let this thread run a few times at most


@pytest.mark.parametrize("round_trip", ["0", "250"])
def test_a_capture_rests_between_samples(monkeypatch, round_trip):
    # Resting until shortly before each sample, with the simulated card asleep through its round
    # trips, a capture takes a small part of a core; polling back to back it takes all of one.
    # (The parallel adapter cannot rest: its frame pauses fill a period.)
    monkeypatch.setenv("KYRIN_SIM_ROUND_TRIP_US", round_trip)
    with kyrin.open(adapter="usb", simulate=True) as s:
        s.capture(samples=10)  # the first capture also loads numpy
        wall, processor = time.monotonic(), time.process_time()
        _, summary = s.capture(seconds=0.5)
        wall, processor = time.monotonic() - wall, time.process_time() - processor
    assert summary.kept > 100
    assert processor < 0.3 * wall


def test_two_threads_share_a_sensor():
    with kyrin.open(adapter="usb", simulate=True) as s:
        reads = []
        worker = threading.Thread(target=lambda: reads.extend(s.read("SMPL_PRD").value for _ in range(200)))
        worker.start()
        data, _ = s.capture(samples=300)
        worker.join()
        assert reads == [1] * 200 and len(data) == 300


@pytest.mark.parametrize("kwargs, error, text", [
    ({}, ValueError, "needs samples or seconds"),
    ({"samples": 0}, ValueError, "samples must be 1 or more"),
    ({"seconds": -1.0}, ValueError, "seconds must be"),
    ({"seconds": float("nan")}, ValueError, "seconds must be"),
    ({"samples": 1, "channels": "X Gyro, Q Gyro"}, kyrin.UnknownRegister, 'unknown channel "Q Gyro"'),
    ({"samples": 1, "channels": []}, ValueError, "no channel"),
])
def test_bad_captures_raise(kwargs, error, text):
    with kyrin.open(adapter="usb", simulate=True) as s:
        with pytest.raises(error, match=text):
            s.capture(**kwargs)


def test_a_failing_link_or_a_quiet_sensor_raises_adapter_error(monkeypatch):
    # A card that goes away after a few hundred transfers of 250 us: the samples taken before
    # it went stay with the error.
    monkeypatch.setenv("KYRIN_SIM_ROUND_TRIP_US", "250")
    monkeypatch.setenv("KYRIN_SIM_FAULTS", "unplug-after=400")
    with kyrin.open(adapter="usb", simulate=True) as s:
        with pytest.raises(kyrin.AdapterError, match="Error") as failed:
            s.capture(samples=100000)
    taken, summary = failed.value.data, failed.value.summary
    assert 0 < len(taken) == summary.kept < 100000
    assert taken.dtype.names[0] == "time" and taken["new_data"].all()
    monkeypatch.delenv("KYRIN_SIM_ROUND_TRIP_US")
    monkeypatch.setenv("KYRIN_SIM_FAULTS", "no-sensor")
    with kyrin.open(adapter="usb", simulate=True) as s:
        with pytest.raises(kyrin.AdapterError, match="no new sample from the sensor in 1.0 s") as quiet:
            s.capture(samples=10)
    assert len(quiet.value.data) == quiet.value.summary.kept == 0
