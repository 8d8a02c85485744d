#!/usr/bin/env bash
# kyrin-cli end to end on the real clock, over the simulated card with a high-speed round trip
# of 250 us and the sensor at 819.2 samples per second: `stream` (one register per two frames,
# one card transfer each) against `stream --every-sample` (one pipelined 13-word transfer per
# poll), then --every-sample over the simulated parallel adapter (all twelve registers, then the
# three gyroscopes only), and `log --every-sample` of every channel into a file. Prints lines per
# second, the share of one core the run took (user and system time over wall time) and the
# every-sample summaries. The simulated time version, with the sensor's own count of samples, is
# build/release/capture_bench. Real time: a busy machine delays the polls and adds misses.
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
    local lines wall cpu
    /usr/bin/time -f '%e %U %S' -o time.txt "$cli" "$@" >out.txt 2>err.txt
    read -r wall user sys <time.txt
    cpu=$(awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", (w > 0 ? 100 * (u + s) / w : 0) }')
    lines=$(wc -l <out.txt)
    [ "$lines" -gt 0 ] || lines=$(($(find . -name 'CLI_*.csv' ! -name '*.times.csv' -exec cat {} + | wc -l) - 7))
    printf '%-36s %7d lines in %6.2f s: %s lines/s, %s %% of a core\n' "$label" "$lines" "$wall" \
        "$(rate "$lines" "$wall")" "$cpu"
    sed 's/^/    /' err.txt
}
echo "sensor 819.2 samples/s; simulated card round trip ${KYRIN_SIM_ROUND_TRIP_US} us"
run "usb stream (plain reads)" --simulate --interface usb stream --count $((samples / 3))
run "usb stream --every-sample" --simulate --interface usb stream --every-sample --count "$samples"
run "parallel stream --every-sample" --simulate --interface parallel stream --every-sample --count "$samples"
run "parallel three gyros --every-sample" --simulate --interface parallel stream --every-sample \
    --channels "X Gyro,Y Gyro,Z Gyro" --count "$samples"
run "usb log --every-sample, all" --simulate --interface usb log --every-sample --channels all \
    --samples "$samples" --stem CLI
