#!/usr/bin/env bash
# Peak memory of a long datalog run: `kyrin-cli --simulate --interface usb log --samples N
# --channels all` for growing N, with its time and the size of the file written. The lines of a
# file are held in memory up to 64 MiB and go on to a scratch file beside it after that, so the
# peak stays flat once N passes about 450000 samples (target: under 100 MB whatever N is).
# Usage: bench/datalog_memory.sh [N ...]   (default: 100000 1000000 10000000; needs about 2 GB of
# free disk in the temporary folder for the largest)
set -euo pipefail
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
cd "$(dirname "$0")/.."
counts=("$@")
((${#counts[@]})) || counts=(100000 1000000 10000000)
cmake --preset release >/dev/null
cmake --build --preset release --target kyrin-cli >/dev/null
cli=$PWD/build/release/kyrin-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no CommPort.cfg here: only the options count

printf '%12s %10s %14s %14s\n' samples seconds "peak RSS MB" "file MB"
for n in "${counts[@]}"; do
    /usr/bin/time -f '%e %M' -o time.txt "$cli" --simulate --interface usb log --samples "$n" --channels all
    read -r seconds kb <time.txt
    bytes=$(stat -c %s DATALOG_1.csv)
    awk -v n="$n" -v s="$seconds" -v kb="$kb" -v b="$bytes" \
        'BEGIN { printf "%12d %10.2f %14.1f %14.1f\n", n, s, kb / 1024, b / 1048576 }'
    rm -f DATALOG_1.csv time.txt
done
