#!/usr/bin/env bash
# Builds the packages as `make deb` does, into OUT_DIR; skips (77) where dpkg-buildpackage
# cannot run: no Debian tools, or the packages' build dependencies are missing.
#   build_packages.sh SOURCE_DIR OUT_DIR
set -euo pipefail
source=$1 out=$2
rm -rf "$out"
for tool in dpkg-buildpackage dpkg-checkbuilddeps dh; do
  command -v "$tool" >/dev/null ||
    { echo "skipped: $tool is not installed (scripts/install-deps --deb installs it)"; exit 77; }
done
if ! missing=$(cd "$source" && dpkg-checkbuilddeps 2>&1); then
  echo "skipped: the build dependencies of the packages are missing: $missing"
  exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$source/scripts/make-deb" "$out" >"$log" 2>&1; then
  echo "scripts/make-deb failed:"
  tail -n 60 "$log"
  exit 1
fi
grep -F 'renames with its table and without one' "$log" ||
  { echo "debian/check-built did not run in the package build"; exit 1; }
ls "$out"/korvane_*.deb "$out"/korvane-cli_*.deb
