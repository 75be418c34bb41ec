# Sourced by the build scripts: makes sure the Debian packages they need are
# present, installing the missing ones when running as root, and holds what
# the scripts share about configuring builds and about skipped tests.
need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
        echo "missing packages: ${missing[*]}" >&2
        echo "install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null \
        || { apt-get update >/dev/null && apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null; }
}

# CI (CI=true) runs every test there is: what leaves a test out on a user's
# machine (a tool or library not installed, a machine setting) fails the run
# there instead.
ci=false
[ "${CI:-}" = true ] && ci=true

# Configures a build with cmake's arguments. Its messages go to the terminal;
# in CI any message fails the step, as the configure step speaks only of a
# component it did not find or of a warning.
configure() {
    local messages status=0
    messages=$(mktemp)
    cmake "$@" >/dev/null 2>"$messages" || status=$?
    cat "$messages" >&2
    if [ "$status" -eq 0 ] && [ "$ci" = true ] && [ -s "$messages" ]; then
        echo "CI: configuring $* must print nothing (above: what it said)" >&2
        status=1
    fi
    rm -f "$messages"
    return "$status"
}

# Names the tests of BUILD's last CTest run that skipped themselves, each with
# the first line of its reason, from CTest's log of every test's output (where
# a test program run whole shows its cases' skips too). In CI a skip whose
# reason does not match the extended regular expression NOT_HERE (the cases
# that do not apply to that build) fails the run. Sets skipped_count to the
# number of skips it read.
check_skips() {
    local build=$1 not_here=${2:-}
    local log=$build/Testing/Temporary/LastTest.log
    [ -f "$log" ] || { echo "no CTest log in $build" >&2; return 1; }
    local skips unexpected
    skips=$(awk '
        /: Skipped$/ { getline reason; pending = reason; next }
        /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
            name = $0
            sub(/^\[  SKIPPED \] /, "", name)
            sub(/ \([0-9]+ ms\)$/, "", name)
            print name "\t" pending
            pending = ""
        }' "$log" | sort -u)
    skipped_count=0
    [ -n "$skips" ] || return 0
    skipped_count=$(wc -l <<<"$skips")
    if [ -n "$not_here" ]; then
        unexpected=$(awk -F '\t' -v allowed="$not_here" '$2 !~ allowed' <<<"$skips")
    else
        unexpected=$skips
    fi
    if [ -n "$unexpected" ]; then
        echo "skipped tests in $build:" >&2
        sed 's/\t/: /' <<<"$unexpected" >&2
        if [ "$ci" = true ]; then
            echo "CI: a test skipped for want of something on this machine; install or set it up" >&2
            return 1
        fi
    fi
    return 0
}
