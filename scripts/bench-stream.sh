#!/usr/bin/env bash
# Times `kyrin-cli --simulate stream --count N` over each simulated adapter and compares it with
# the pauses the link itself must make: 0.1 ms after every frame, two frames per register, twelve
# registers per pass, so 2.4 ms per pass. A ratio of 1.10 means the simulator and the CLI add 10 %.
# The USB card link makes no pause of its own after a read (the card times its frames), so over
# the simulated card the whole time is what the simulator and the CLI cost, and the ratio is that
# cost as a share of the parallel link's 2.4 ms.
# Usage: scripts/bench-stream.sh [passes (default 1000)] [runs per adapter, best kept (default 3)]
set -euo pipefail
cd "$(dirname "$0")/.."
passes=${1:-1000}
runs=${2:-3}
cmake --preset release >/dev/null
cmake --build --preset release --target kyrin-cli >/dev/null
cli=build/release/kyrin-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no CommPort.cfg here: only the options count

pauses=$(awk -v n="$passes" 'BEGIN { printf "%.3f", n * 0.0024 }')
echo "stream --count $passes; link pauses alone: ${pauses} s (2.4 ms per pass); best of $runs runs"
for interface in parallel usb; do
    best=""
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s.%N)
        "$OLDPWD/$cli" --simulate --interface "$interface" stream --count "$passes" >/dev/null
        end=$(date +%s.%N)
        t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    awk -v i="$interface" -v t="$best" -v p="$pauses" \
        -v n="$passes" 'BEGIN { printf "%-9s %8.4f s   %7.4f ms per pass   ratio to 2.4 ms per pass %.3f\n", i, t, t * 1000 / n, t / p }'
done
