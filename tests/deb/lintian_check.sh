#!/usr/bin/env bash
# lintian on the built packages: no error and no warning, but those that debian/*.lintian-
# overrides lists and explains. The informational tags are shown, not failed on.
#   lintian_check.sh PACKAGE_DIR
set -euo pipefail
packages=$1
command -v lintian >/dev/null || { echo "skipped: lintian is not installed"; exit 77; }
changes=("$packages"/korvane_*.changes)
[ -f "${changes[0]}" ] || { echo "skipped: no packages were built in $packages (deb.build skipped)"; exit 77; }
status=0
output=$(lintian --display-info --fail-on error,warning "${changes[0]}" 2>&1) || status=$?
# lintian says so on standard error when it runs as root, as the CI does.
grep -v '^running with root privileges is not recommended!$' <<<"$output" || true
[ "$status" -eq 0 ] || echo "lintian found errors or warnings (status $status)"
exit "$status"
