#!/usr/bin/env bash
# lumi's palette banks on truecolour maps made to fit exactly N banks
# (make_bank_art), N = 2 to 16, for an older and a newer lumi: the banks each
# uses (from --verbose; "fails" when it finds no room in 16), then the time of
# each on 4096 x 4096 maps of 8 and 16 hidden banks (600 tiles repeated, so
# that the map can name them), best of 5 runs.
#
#   bench/bank_bench.sh OLD_LUMI NEW_LUMI MAKE_BANK_ART
set -euo pipefail
old=$1 new=$2 make=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

banks() {
    local out
    if out=$("$1" --bpp 4 --map -v -f bin -o "$dir/out" "$2" 2>&1); then
        sed -n 's/.*: \([0-9]*\) palette banks\{0,1\}$/\1/p' <<<"$out" | head -1
    else
        echo fails
    fi
}

printf '%3s %6s %6s %6s\n' N tiles old new
for n in $(seq 2 16); do
    for per in 32 64; do
        "$make" "$dir/art.bmp" "$n" $((n * per))
        printf '%3s %6s %6s %6s\n' "$n" $((n * per)) "$(banks "$old" "$dir/art.bmp")" \
            "$(banks "$new" "$dir/art.bmp")"
    done
done

for n in 8 16; do
    "$make" "$dir/big.bmp" "$n" 262144 600
    for which in old new; do
        lumi=${!which}
        best=
        for _ in 1 2 3 4 5; do
            start=$(date +%s%N)
            "$lumi" --bpp 4 --map -f bin -o "$dir/big" "$dir/big.bmp" >/dev/null 2>&1 || true
            ms=$(( ($(date +%s%N) - start) / 1000000 ))
            if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
        done
        echo "4096 x 4096, N = $n, $which: $(banks "$lumi" "$dir/big.bmp") (banks), $best ms"
    done
done
