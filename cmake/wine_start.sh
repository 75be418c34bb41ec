#!/usr/bin/env bash
# Runs a Windows test program under wine for CTest. Under many parallel
# starts wine now and then fails to start a program at all: status 1, nothing
# on standard output, and "failed to map the shared user data" among wine's
# own errors. Only that is started again (at most four more times); any other
# result is the program's own and is passed on as it is.
#   wine_start.sh WINE PROGRAM.exe [ARGUMENT]...
set -u
wine=$1
shift
out=$(mktemp) && err=$(mktemp) || exit 125
trap 'rm -f "$out" "$err"' EXIT
export WINEDEBUG="${WINEDEBUG:+$WINEDEBUG,}err+virtual"
signature="failed to map the shared user data"
status=0
for attempt in 1 2 3 4 5; do
    "$wine" "$@" >"$out" 2>"$err"
    status=$?
    if [ "$status" -eq 1 ] && [ ! -s "$out" ] && grep -q "$signature" "$err"; then
        echo "wine_start.sh: wine could not start $1 (attempt $attempt); starting it again" >&2
        continue
    fi
    break
done
cat "$out"
grep -v ":virtual:" "$err" >&2
exit "$status"
