#!/usr/bin/env bash
# Times whole runs of the converters on a 4096 x 4096 image against copying
# the header they write, and shows each run's peak memory.
# Usage: bench/whole_run.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_big_image" 4096 "$work/big.pcx"
setsid -w "$build/bin/lumicast" "$work/big.pcx" "$work/big.h" >/dev/null

measure() {
    local label=$1
    shift
    /usr/bin/time -f "$label: %e s wall, %M KiB peak" "$@" >/dev/null
}
for _ in 1 2 3; do
    measure "cp of the header" cp "$work/big.h" "$work/copy.h"
    measure "lumicast" setsid -w "$build/bin/lumicast" "$work/big.pcx" "$work/rows.h"
    measure "lumitile" setsid -w "$build/bin/lumitile" "$work/big.pcx" "$work/tiles.h"
done
ls -l "$work/big.pcx" "$work/big.h"
