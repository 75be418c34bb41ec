#!/usr/bin/env bash
# Whole runs of `lumi --compress rle` on a 4000 x 4000 8 bpp PNG (16 MB of
# long runs beside noise; a block of 4096 x 4096 would be one byte too large
# for the stream header), one build's lumi against another's: the median wall
# time of several runs of each, their ratio, whether the two wrote the same
# bytes, and the peak memory of each. Also times the run uncompressed.
# Usage: bench/rle_whole_run.sh BEFORE_BUILD AFTER_BUILD
#   each a build directory with bin/lumi; AFTER_BUILD also has
#   bin/make_big_png (-DLUMI_BUILD_BENCH=ON and libspng)
set -euo pipefail
before=$(cd "$1" && pwd)/bin/lumi
after_build=$(cd "$2" && pwd)
after=$after_build/bin/lumi
runs=${LUMI_BENCH_RUNS:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$after_build/bin/make_big_png" 4000 big.png big.raw

# One timed run into a fresh directory `out` (lumi leaves outputs that
# already hold their content alone), its wall time in seconds.
timed_run() {
    local out=$1 start end
    shift
    rm -rf "$out"
    mkdir "$out"
    start=$EPOCHREALTIME
    "$@" -d "$out" big.png >/dev/null
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

# The runs of the two builds (and the uncompressed run) take turns, so that
# the load of a shared machine falls on them alike.
compare() {
    local format=$1 t_before=() t_after=() t_plain=()
    for _ in $(seq "$runs"); do
        t_before+=("$(timed_run before "$before" --format "$format" --compress rle)")
        t_after+=("$(timed_run after "$after" --format "$format" --compress rle)")
        t_plain+=("$(timed_run plain "$after" --format "$format")")
    done
    m_before=$(printf '%s\n' "${t_before[@]}" | median)
    m_after=$(printf '%s\n' "${t_after[@]}" | median)
    m_plain=$(printf '%s\n' "${t_plain[@]}" | median)
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for format in bin c; do
    compare "$format"
    # The data outputs: the header's defines may differ between builds.
    data=big.c
    [ "$format" = bin ] && data=big.img.bin
    if cmp -s "before/$data" "after/$data"; then same="same bytes"; else same="DATA DIFFERS"; fi
    echo "--format $format --compress rle: before $m_before s, after $m_after s," \
        "before/after $(ratio "$m_before" "$m_after"), $same; uncompressed $m_plain s"
done

for build in before after; do
    lumi=$before
    [ "$build" = after ] && lumi=$after
    rm -rf peak
    /usr/bin/time -f %M "$lumi" --format bin --compress rle -d peak big.png 2>time.txt
    echo "$build: peak memory $(tail -1 time.txt) KiB, RLE stream $(stat -c %s peak/big.img.bin) bytes"
done
