#!/usr/bin/env bash
# The window program's command line, on the real built program. --help, --version and a
# wrong option answer with no display at all (no X server, no Wayland, no platform named),
# in English, and in Russian where the locale is Russian.
# Then under Xvfb, `korvane FOLDER` and `korvane FILE` open on that folder: Enter (Go!)
# renames the file there, while the working folder's file keeps its name.
#   window_command_line.sh KORVANE WORK_DIR      (exit 77: no Xvfb or xdotool for the second part)
set -euo pipefail
korvane=$1 work=$2
status=0
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=C.UTF-8)

out=$("${nodisplay[@]}" "$korvane" --help) || { echo "--help failed with status $?"; status=1; }
grep -q '^Usage: .*korvane \[options\] \[folder\]$' <<<"$out" || { echo "--help printed: $out"; status=1; }
out=$("${nodisplay[@]}" "$korvane" --version) || { echo "--version failed"; status=1; }
grep -qx 'korvane [0-9.]*' <<<"$out" || { echo "--version printed: $out"; status=1; }
set +e
err=$("${nodisplay[@]}" "$korvane" --no-such-option 2>&1 >/dev/null)
code=$?
set -e
[ "$code" = 2 ] || { echo "a wrong option exited with $code, not 2"; status=1; }
grep -q "no-such-option" <<<"$err" || { echo "a wrong option printed: $err"; status=1; }
# In a Russian locale the help is Russian, Qt's own words ("Usage", "Options") too.
out=$("${nodisplay[@]}" LANG=ru_RU.UTF-8 "$korvane" --help) || { echo "--help in Russian failed"; status=1; }
grep -q '^Использование: .*korvane \[параметры\] \[папка\]$' <<<"$out" || { echo "--help in Russian printed: $out"; status=1; }
grep -q 'Показать эту справку и выйти' <<<"$out" || { echo "--help in Russian printed: $out"; status=1; }
[ $status = 0 ] || exit $status

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/started here" "$work/Фото" "$work/Папка"
: > "$work/started here/Жук.txt"
: > "$work/Фото/Ёж.jpg"
: > "$work/Папка/Щука.txt"

exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -t 20 number <&3 || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY=:$number
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# Starts the program in "started here" with `arg`, presses Enter in its window and waits for
# `expected` to appear.
openAndGo() {
  local arg=$1 expected=$2 id=
  (cd "$work/started here" && exec env -u QT_QPA_PLATFORM "$korvane" "$arg") &
  pid=$!
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --pid "$pid" --name '^Velmora$' 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "korvane $arg: no window appeared"; return 1; }
  # No window manager runs: keys go to the window under the pointer.
  xdotool mousemove --window "$id" 12 12
  xdotool key Return
  for _ in $(seq 100); do
    [ -e "$expected" ] && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  [ -e "$expected" ] || { echo "korvane $arg did not open there: $(ls "$(dirname "$expected")")"; return 1; }
  [ -e "$work/started here/Жук.txt" ] || { echo "korvane $arg renamed in the working folder"; return 1; }
}

openAndGo "$work/Фото" "$work/Фото/Yozh.jpg" || status=1
openAndGo "../Папка/Щука.txt" "$work/Папка/Shchuka.txt" || status=1
[ $status = 0 ] && echo "opened on the folder given, and on the folder of the file given"
exit $status
