#!/usr/bin/env bash
# Compares what a built package holds (mode, owner and path of every entry, as dpkg-deb -c
# lists them) with packaging/package-contents.txt, and fails showing the difference.
#   packaging/check-package-contents.sh build/package/kyrin-eval_*.deb
set -euo pipefail
deb=$1
expected="$(dirname "$0")/package-contents.txt"
actual=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3)
if ! diff -u <(grep -v '^#' "$expected" | LC_ALL=C sort -k3) <(echo "$actual"); then
    echo "The package's contents differ from $expected (- expected, + in the package)." >&2
    exit 1
fi
echo "The package holds exactly the files of $expected."
