#!/usr/bin/env bash
# LZ77 for the GBA BIOS against gzip -9 on 1 MiB of tile data: the time of
# each (median of five runs) and the sizes of lumi's optimal parse, of a
# greedy longest-match parse and of gzip's stream.
# Usage: bench/lz77_vs_gzip.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/lz77_compare" scene "$(dirname "$0")/../samples/ship.pcx" "$work/tiles.bin"

median() {  # median wall time in seconds of five runs of a command
    local times=()
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}
lumi_time=$(median "$build/bin/lz77_compare" compress "$work/tiles.bin" "$work/tiles.lz")
gzip_time=$(median sh -c "gzip -9 -c '$work/tiles.bin' >'$work/tiles.gz'")
"$build/bin/lz77_compare" sizes "$work/tiles.bin"
echo "gzip-9 $(stat -c %s "$work/tiles.gz")"
echo "time lumi ${lumi_time} s, gzip -9 ${gzip_time} s, ratio $(echo "scale=2; $lumi_time / $gzip_time" | bc)"
