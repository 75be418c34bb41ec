#!/usr/bin/env bash
# Times whole runs of lumi side by side with tools that move the same bytes:
#   - a 4096 x 4096 8-bit PNG to an 8 bpp bitmap in C output, against cp of a
#     file of the output's size, against cp plus sync of that file (lumi syncs
#     its outputs), and against xxd -i of the raw pixels;
#   - 1,000 PNGs of 64 x 64 in one lumi call against 1,000 calls (start-up).
# Each figure is the best of several runs; the ratios are what counts, as the
# machine and its file system set the absolute times. Peak memory of the big
# run comes from /usr/bin/time -v.
# Usage: bench/lumi_whole_run.sh BUILD_DIR [WORK_DIR]
#   BUILD_DIR  a build with -DLUMI_BUILD_BENCH=ON and libspng (make_big_png)
#   WORK_DIR   where the files go (default: a new directory in $TMPDIR); the
#              file system there decides what sync costs
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${LUMI_BENCH_RUNS:-5}
lumi=$build/bin/lumi
for tool in "$lumi" "$build/bin/make_big_png"; do
    [ -x "$tool" ] || { echo "missing $tool: build with -DLUMI_BUILD_BENCH=ON and libspng" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
command -v xxd >/dev/null || { echo "needs xxd (Debian package xxd)" >&2; exit 1; }
if [ -n "${2:-}" ]; then
    mkdir -p "$2"
    work=$(mktemp -d "$2/lumi_bench.XXXXXX")
else
    work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
cd "$work"

# The best wall time in seconds of `runs` runs of a command; `prepare` (a
# shell command) runs before each, untimed.
best_of() {
    local prepare=$1
    shift
    local best="" start end t
    for _ in $(seq "$runs"); do
        eval "$prepare"
        start=$EPOCHREALTIME
        "$@" >/dev/null
        end=$EPOCHREALTIME
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

"$build/bin/make_big_png" 4096 big.png big.raw
"$lumi" big.png
output_bytes=$(($(stat -c %s big.c) + $(stat -c %s big.h)))
head -c "$output_bytes" /dev/urandom >same_size.bin
echo "big.png: $(stat -c %s big.png) bytes; outputs big.h + big.c: $output_bytes bytes"

# lumi leaves outputs that already hold their content untouched, so each
# timed run starts without them.
t_lumi=$(best_of 'rm -f big.c big.h' "$lumi" big.png)
t_cp=$(best_of 'rm -f copy.bin' cp same_size.bin copy.bin)
t_cp_sync=$(best_of 'rm -f copy.bin' sh -c 'cp same_size.bin copy.bin && sync copy.bin')
t_xxd=$(best_of 'rm -f pixels.c' sh -c 'xxd -i big.raw >pixels.c')
echo "lumi big.png (8 bpp bitmap, C):  $t_lumi s"
echo "cp of $output_bytes bytes:       $t_cp s   lumi/cp        = $(ratio "$t_lumi" "$t_cp")"
echo "cp + sync of that file:          $t_cp_sync s   lumi/(cp+sync) = $(ratio "$t_lumi" "$t_cp_sync")  (goal: at most 2.5)"
echo "xxd -i of the raw pixels:        $t_xxd s   lumi/xxd       = $(ratio "$t_lumi" "$t_xxd")"

rm -f big.c big.h
/usr/bin/time -v "$lumi" big.png 2>time.txt
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)
echo "lumi peak memory: $peak KiB (pixels: $((4096 * 4096 / 1024)) KiB, PNG file: $(($(stat -c %s big.png) / 1024)) KiB, C output: $((output_bytes / 1024)) KiB)"

# Start-up cost: 1,000 small pictures, named apart so each has its own outputs.
mkdir small out
"$build/bin/make_big_png" 64 small/s0.png
for i in $(seq 1 999); do cp small/s0.png "small/s$i.png"; done
t_one=$(best_of 'rm -rf out; mkdir out' "$lumi" -d out small/*.png)
many() { for f in small/*.png; do "$lumi" -d out "$f"; done; }
t_many=$(best_of 'rm -rf out; mkdir out' many)
echo "1,000 PNGs of 64x64, one call:   $t_one s"
echo "1,000 PNGs of 64x64, 1,000 calls: $t_many s   calls/one = $(ratio "$t_many" "$t_one")"
