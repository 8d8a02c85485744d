#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs on the simulated sensor: the
# program's windows when there is a display, otherwise it says so and kyrin-cli streams the
# twelve output registers for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # The simulated run keeps its settings apart from a real one, preset to the parallel adapter
    # (any port address reaches the simulated sensor), so the first readout comes at once.
    mkdir -p build/sim-run
    [ -f build/sim-run/CommPort.cfg ] ||
        printf 'Interface =  1 \r\nPort Address =  888 \r\nFactory =  0 \r\nDevice =  27125 \r\n' \
            >build/sim-run/CommPort.cfg
    cd build/sim-run
    exec ../release/kyrin-eval --simulate
fi
echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are empty), so no windows: run it from a desktop session, or under a virtual display with: xvfb-run ./scripts/run.sh"
seconds=${1:-5}
echo "The simulated sensor's outputs for $seconds seconds (kyrin-cli --simulate stream):"
printf 'SUPPLY\tXGYRO\tYGYRO\tZGYRO\tXACCL\tYACCL\tZACCL\tXMAGN\tYMAGN\tZMAGN\tTEMP\tAUX_ADC\n'
status=0
timeout "$seconds" build/release/kyrin-cli --simulate stream --delay 250 || status=$?
# timeout ends the stream with status 124: that is the normal end here.
[ "$status" -eq 124 ] || [ "$status" -eq 0 ] || exit "$status"
