#!/usr/bin/env bash
# Fails, naming each file, when a C++ file differs from what clang-format makes of it with the
# repository's .clang-format. `scripts/check-format.sh --fix` formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1) && exit 0
grep -E '^[^ :]+:[0-9]+:[0-9]+: (error|warning)' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
echo "run scripts/check-format.sh --fix" >&2
exit 1
