#!/usr/bin/env bash
# kyrin-cli end to end on the real clock, over the simulated card with a high-speed round trip
# of 250 us and the sensor at 819.2 samples per second: `stream` (one register per two frames,
# one card transfer each) against `stream --every-sample` (one pipelined 13-word transfer per
# poll), then --every-sample over the simulated parallel adapter. Prints lines per second and
# the every-sample summaries. The simulated time version, with the sensor's own count of
# samples, is build/release/capture_bench.
# Usage: bench/capture_cli.sh [samples (default 20000)]
set -euo pipefail
cd "$(dirname "$0")/.."
samples=${1:-20000}
cmake --preset release >/dev/null
cmake --build --preset release --target kyrin-cli >/dev/null
cli=$PWD/build/release/kyrin-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no CommPort.cfg here: only the options count
export KYRIN_SIM_ROUND_TRIP_US=250

rate() {  # lines, seconds
    awk -v n="$1" -v t="$2" 'BEGIN { printf "%.1f", n / t }'
}
run() {  # label, then the kyrin-cli arguments
    local label=$1
    shift
    local start end lines
    start=$(date +%s.%N)
    "$cli" "$@" >out.txt 2>err.txt
    end=$(date +%s.%N)
    lines=$(wc -l <out.txt)
    printf '%-32s %7d lines in %6.2f s: %s lines/s\n' "$label" "$lines" \
        "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" \
        "$(rate "$lines" "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")"
    sed 's/^/    /' err.txt
}
echo "sensor 819.2 samples/s; simulated card round trip ${KYRIN_SIM_ROUND_TRIP_US} us"
run "usb stream (plain reads)" --simulate --interface usb stream --count $((samples / 3))
run "usb stream --every-sample" --simulate --interface usb stream --every-sample --count "$samples"
run "parallel stream --every-sample" --simulate --interface parallel stream --every-sample --count "$samples"
