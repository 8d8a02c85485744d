#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs on the simulated sensor: the
# program's windows when there is a display, otherwise kyrin-cli streams the twelve output
# registers for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/release/kyrin-eval --simulate
fi
seconds=${1:-5}
echo "The simulated sensor's outputs for $seconds seconds (kyrin-cli --simulate stream):"
printf 'SUPPLY\tXGYRO\tYGYRO\tZGYRO\tXACCL\tYACCL\tZACCL\tXMAGN\tYMAGN\tZMAGN\tTEMP\tAUX_ADC\n'
status=0
timeout "$seconds" build/release/kyrin-cli --simulate stream --delay 250 || status=$?
# timeout ends the stream with status 124: that is the normal end here.
[ "$status" -eq 124 ] || [ "$status" -eq 0 ] || exit "$status"
