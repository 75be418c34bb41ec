#!/usr/bin/env bash
# Times whole runs of `lumi --tiles --bpp 4` on a 4096 x 4096 palette PNG of
# 16 colours stored at 4 bits per pixel, and on the same picture stored at
# 8 bits, each as C output and as raw blocks (-f bin); with a second build
# (of another commit, say) the same runs of its lumi side by side, and the
# outputs of both compared byte for byte. Each figure is the median of
# LUMI_BENCH_RUNS runs (default 15); the machine is shared, so the ratios are
# what counts.
# Usage: bench/tiles_4bit_run.sh BUILD_DIR [OTHER_BUILD_DIR]
#   BUILD_DIR        a build with -DLUMI_BUILD_BENCH=ON and libspng (make_big_png)
#   OTHER_BUILD_DIR  a build whose bin/lumi is timed alongside
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
other=""
[ -n "${2:-}" ] && other=$(cd "$2" && pwd)
runs=${LUMI_BENCH_RUNS:-15}
for tool in "$build/bin/lumi" "$build/bin/make_big_png" ${other:+"$other/bin/lumi"}; do
    [ -x "$tool" ] || { echo "missing $tool: build with -DLUMI_BUILD_BENCH=ON and libspng" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build/bin/make_big_png" --bits 4 4096 big4bit.png
"$build/bin/make_big_png" --bits 8 --colours 16 4096 big8bit.png
echo "big4bit.png: $(stat -c %s big4bit.png) bytes; big8bit.png: $(stat -c %s big8bit.png) bytes"

# The median wall time in seconds of `runs` runs; the outputs go before each
# run, since lumi leaves an output that already holds its content untouched.
median_of() {
    local lumi=$1 picture=$2
    shift 2
    local times=() start end
    for _ in $(seq "$runs"); do
        rm -rf out && mkdir out
        start=$EPOCHREALTIME
        "$lumi" -d out "$@" "$picture" >/dev/null
        end=$EPOCHREALTIME
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

for picture in big4bit.png big8bit.png; do
    for format in c bin; do
        t=$(median_of "$build/bin/lumi" "$picture" --tiles --bpp 4 -f "$format")
        line="lumi --tiles --bpp 4 -f $format $picture: $t s"
        if [ -n "$other" ]; then
            rm -rf out && mkdir out && "$build/bin/lumi" -d out --tiles --bpp 4 -f "$format" "$picture"
            mv out new
            t_other=$(median_of "$other/bin/lumi" "$picture" --tiles --bpp 4 -f "$format")
            same=$(diff -r new out >/dev/null && echo "identical" || echo "OUTPUTS DIFFER")
            rm -rf new
            line="$line; other build: $t_other s (other/this = $(ratio "$t_other" "$t")), outputs $same"
        fi
        echo "$line"
    done
done
