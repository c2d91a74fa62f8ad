#!/usr/bin/env bash
# Runs atspi_test.py under Xvfb on a D-Bus session of its own, with the accessibility bus
# that at-spi2-core starts on it; skips (77) where any of them cannot be had.
#   run_atspi.sh KORVANE WORK_DIR
set -euo pipefail
korvane=$1 work=$2
here=$(dirname "$0")
for tool in Xvfb dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "skipped: at-spi2-core is not installed"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
: > "$work/мышь.doc"
: > "$work/мыш.doc"
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
read -r -t 20 number <&3 || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY=:$number
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  trap "kill $launcher 2>/dev/null || true" EXIT
  sleep 1
  kill -0 $launcher 2>/dev/null || { echo "skipped: the accessibility bus did not start"; exit 77; }
  /usr/bin/python3 "$0" "$1" "$2"
' "$here/atspi_test.py" "$korvane" "$work"
