#!/usr/bin/env bash
# Drives kyrin-eval --simulate as a screen reader or an automation tool does, through AT-SPI: on
# a virtual display with a window manager, a session bus and the accessibility bus. Prints the
# Alarms window's accessible tree and chooses option buttons with their "Toggle" action, checking
# that the sensor took each word; exits non-zero when a check fails.
#   scripts/accessibility-check.sh [KYRIN_EVAL]     (default build/ci/kyrin-eval)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--inside" ]; then
    # On the virtual display, inside the session bus: the window manager, the program, the checks.
    program=$2
    work=$3
    openbox >/dev/null 2>&1 &
    wm=$!
    (cd "$work" && QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$program" --simulate \
        >"$work/program.log" 2>&1) &
    app=$!
    status=0
    /usr/bin/python3 scripts/accessibility-check.py || status=$?
    kill "$app" "$wm" 2>/dev/null || true
    wait 2>/dev/null || true
    exit "$status"
fi
scripts/install-deps.sh python3-pyatspi at-spi2-core dbus openbox xdotool
program=$(realpath "${1:-build/ci/kyrin-eval}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Interface =  1 \r\nPort Address =  888 \r\nFactory =  0 \r\nDevice =  27125 \r\n' >"$work/CommPort.cfg"
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" --inside "$program" "$work"
