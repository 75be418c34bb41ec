#!/usr/bin/env bash
# Unpacks Debian's libspng source package (with Debian's patches) into DIR,
# for builds that cannot use the machine's libspng: the Windows cross build
# compiles it with the MinGW compilers. A private source list and private apt
# state under DIR are used, so the machine's apt configuration is unchanged.
#   fetch_spng_source.sh DIR    prints the unpacked source tree's path
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
existing=$(ls -d "$dir"/libspng-*/spng 2>/dev/null | head -n 1 || true)
if [ -n "$existing" ]; then
    dirname "$existing"
    exit 0
fi
apt_dir="$dir/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main" \
    >"$apt_dir/sources.list"
options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
    -o APT::Sandbox::User=root)
apt-get "${options[@]}" update >"$apt_dir/update.log" 2>&1 ||
    { cat "$apt_dir/update.log" >&2; exit 1; }
(cd "$dir" && apt-get "${options[@]}" source libspng >"$apt_dir/source.log" 2>&1) ||
    { cat "$apt_dir/source.log" >&2; exit 1; }
dirname "$(ls -d "$dir"/libspng-*/spng | head -n 1)"
