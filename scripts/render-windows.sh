#!/usr/bin/env bash
# Renders every window of the program, driven against the simulated sensor, to PNG files:
#   scripts/render-windows.sh [FOLDER]     (default build/windows)
# Runs under xvfb-run when it is installed (real X rendering, plus a screen shot), otherwise on
# Qt's offscreen platform. Builds the release preset first.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build/windows}
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kyrin-eval
mkdir -p "$folder"
if command -v xvfb-run >/dev/null; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
        build/release/kyrin-eval --render-windows "$folder"
else
    QT_QPA_PLATFORM=offscreen build/release/kyrin-eval --render-windows "$folder"
fi
