#!/usr/bin/env bash
# The Python module against kyrin-cli and the C++ call, on the release build and the real clock:
#  1. a capture of N samples (default 100000) of the twelve outputs into numpy
#     (Sensor.capture) against kyrin-cli stream --every-sample --count N, both on the simulated
#     card with a 250 us round trip per transfer and the sensor at 819.2 samples/s: seconds,
#     samples kept and missed, the processor time each took (user + system, all threads) and
#     the ratio of the two times;
#  2. Sensor.read("PROD_ID") against the C++ read by name and by index
#     (build/release/register_call_bench), on the simulated card without a round trip: the
#     time per call and the ratio.
# Usage: bench/python_bench.sh [samples]
set -euo pipefail
cd "$(dirname "$0")/.."
samples=${1:-100000}
cmake --preset release >/dev/null
cmake --build --preset release -j 6 --target kyrin-cli kyrin_python register_call_bench >/dev/null
build=$PWD/build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no CommPort.cfg here: only the options count
export PYTHONPATH=$build/python

echo "== capture of $samples samples, simulated card, 250 us round trip"
TIMEFORMAT='%R %U %S'
{ time KYRIN_SIM_ROUND_TRIP_US=250 "$build/kyrin-cli" --simulate --interface usb stream --every-sample \
    --count "$samples" >out.txt 2>err.txt; } 2>time.txt
read -r cli_seconds cli_user cli_system <time.txt
cli_cpu=$(awk -v u="$cli_user" -v s="$cli_system" -v r="$cli_seconds" 'BEGIN { printf "%.2f s (%.1f %%)", u + s, (u + s) / r * 100 }')
echo "kyrin-cli stream --every-sample: $(wc -l <out.txt) lines in $cli_seconds s, processor $cli_cpu; $(sed 's/^kyrin-cli: //' err.txt)"
KYRIN_SIM_ROUND_TRIP_US=250 /usr/bin/python3 - "$samples" "$cli_seconds" <<'PY'
import os
import sys
import time

import kyrin

samples, cli_seconds = int(sys.argv[1]), float(sys.argv[2])
start, cpu_start = time.monotonic(), os.times()  # the same span as the CLI's: opening, capturing, closing
with kyrin.open(adapter="usb", simulate=True) as sensor:
    data, summary = sensor.capture(samples=samples)
seconds, cpu_end = time.monotonic() - start, os.times()
cpu = cpu_end.user - cpu_start.user + cpu_end.system - cpu_start.system
print(f"Sensor.capture: {len(data)} samples ({data.nbytes / 1e6:.1f} MB) in {seconds:.3f} s, processor "
      f"{cpu:.2f} s ({cpu / seconds * 100:.1f} %); kept {summary.kept}, missed {summary.missed}, repeated "
      f"{summary.repeated}; mean rate {summary.mean_rate:.2f} samples/s")
print(f"time ratio Python / kyrin-cli: {seconds / cli_seconds:.4f} ({(seconds / cli_seconds - 1) * 100:+.2f} %)")
PY

echo "== one register read, simulated card, no round trip"
"$build/register_call_bench" --benchmark_format=json --benchmark_min_time=1 >cpp.json 2>/dev/null
/usr/bin/python3 - <<'PY'
import json
import timeit

import kyrin

runs = {b["name"]: b["real_time"] for b in json.load(open("cpp.json"))["benchmarks"]}  # ns
with kyrin.open(adapter="usb", simulate=True) as sensor:
    assert sensor.read("PROD_ID").value == 27125
    n = 100000
    per_call = min(timeit.repeat(lambda: sensor.read("PROD_ID"), number=n, repeat=5)) / n * 1e9
print(f"C++ ReadRegister(PROD_ID):            {runs['BM_ReadRegisterByIndex']:8.0f} ns")
print(f"C++ name lookup and ReadRegister:     {runs['BM_ReadRegisterByName']:8.0f} ns")
print(f"Python Sensor.read('PROD_ID'):        {per_call:8.0f} ns")
print(f"ratio Python / C++ by name: {per_call / runs['BM_ReadRegisterByName']:.2f}; "
      f"by index: {per_call / runs['BM_ReadRegisterByIndex']:.2f}; "
      f"overhead of the Python call: {per_call - runs['BM_ReadRegisterByName']:.0f} ns")
PY
