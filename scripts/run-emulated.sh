#!/usr/bin/env bash
# Runs kyrin-cli or kyrin-eval through the real ppdev and libusb backends against emulated
# devices: the USB-to-SPI card (/dev/bus/usb/001/002) and the parallel port (/dev/parport0,
# address 378), the simulated sensor behind both (umockdev; tests/emulated_devices).
#   scripts/run-emulated.sh [OPTIONS] -- PROGRAM [ARGS...]
# PROGRAM kyrin-cli or kyrin-eval is the one built here; OPTIONS (--no-card, --no-port,
# --port-mode OCTAL, --card-mode OCTAL, --card-fault NAME, --port-busy) set the devices' state.
# Example: scripts/run-emulated.sh -- kyrin-cli --interface usb read PROD_ID
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset ci >/dev/null &&
     cmake --build --preset ci -j "$(nproc)" --target kyrin-cli kyrin-eval kyrin-emulated-devices >/dev/null)
args=()
while (($#)) && [ "$1" != "--" ]; do args+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
if (($# == 0)); then
    exec "$root/build/ci/tests/emulated_devices/kyrin-emulated-devices" --help
fi
program="$1"; shift
case "$program" in
    kyrin-cli|kyrin-eval) program="$root/build/ci/$program" ;;
esac
exec "$root/build/ci/tests/emulated_devices/kyrin-emulated-devices" "${args[@]}" -- "$program" "$@"
