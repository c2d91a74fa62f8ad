#!/usr/bin/env bash
# Starts the installed program under Xvfb as a user would, from its menu entry (gio reads the
# entry's Exec as launchers do), with no table of their own: it must start with the installed
# default. Then, with the mouse and keys, it opens the letters
# editor, edits the first letter (F2), saves (Enter presses OK), renames the folder's file
# with Go! and exits. The edit must be in the user's own table, the installed table untouched.
# Then the entry is launched with a folder, as a file manager's "Open With" does: the window
# opens there, and Enter (Go!) renames that folder's file, not the working folder's.
#   run_installed.sh PREFIX USER_DIR       (exit 77: no X server or xdotool here)
set -euo pipefail
prefix=$1 user=$2
for tool in Xvfb xdotool gio; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$user"
mkdir -p "$user/config" "$user/work"
: > "$user/work/Жук.txt"
installed=$prefix/share/korvane/Letters.txt
before=$(md5sum < "$installed")

exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -t 20 number <&3 || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY=:$number
korvane=
cleanup() {
  [ -n "$korvane" ] && kill "$korvane" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

entry=$prefix/share/applications/org.korvane.Korvane.desktop
(cd "$user/work" &&
  exec env -u QT_QPA_PLATFORM HOME="$user" XDG_CONFIG_HOME="$user/config" \
    XDG_DATA_HOME="$user/no-data" XDG_DATA_DIRS="$user/no-data" gio launch "$entry") ||
  { echo "the menu entry does not start: $(grep '^Exec=' "$entry")"; exit 1; }

# A visible window titled `title`, waiting for it up to 20 seconds.
window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window \"$1\" appeared" >&2
  return 1
}
# No window manager runs: keys go to the window under the pointer.
keysTo() {
  local id=$1
  shift
  xdotool mousemove --window "$id" 12 12
  xdotool "$@"
}

main=$(window Velmora)  # the main window: the table was read
korvane=$(xdotool getwindowpid "$main")
[ "$(readlink "/proc/$korvane/exe")" = "$prefix/bin/korvane" ] ||
  { echo "the menu entry started $(readlink "/proc/$korvane/exe"), not $prefix/bin/korvane"; exit 1; }
# Placed by the window manager: the program asks for no position of its own.
if command -v xprop >/dev/null && xprop -id "$main" WM_NORMAL_HINTS | grep -q 'specified location'; then
  echo "the main window asks for a position instead of leaving it to the window manager:"
  xprop -id "$main" WM_NORMAL_HINTS
  exit 1
fi
# Letters... at its twips place (6600, 4080, 1215, 375) / 15.
xdotool mousemove --window "$main" 480 284 click 1
editor=$(window Letters)
# The first row, ё.
xdotool mousemove --window "$editor" 40 14 click 1
keysTo "$editor" key F2
box=$(window Korvane)
keysTo "$box" key ctrl+a
keysTo "$box" type --delay 20 jo
keysTo "$box" key Return
keysTo "$editor" key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Letters$' >/dev/null 2>&1 || break
  sleep 0.1
done
# Go! at (6600, 480, 1215, 495) / 15: the folder's one file gets its Latin name.
xdotool mousemove --window "$main" 480 48 click 1
for _ in $(seq 100); do
  [ -e "$user/work/Zhuk.txt" ] && break
  sleep 0.1
done
[ -e "$user/work/Zhuk.txt" ] && [ ! -e "$user/work/Жук.txt" ] ||
  { echo "Go! did not rename Жук.txt to Zhuk.txt: $(ls "$user/work")"; exit 1; }
# Exit at (6600, 5040, 1215, 495) / 15.
xdotool mousemove --window "$main" 480 352 click 1
for _ in $(seq 100); do
  kill -0 "$korvane" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$korvane" 2>/dev/null && { echo "Exit did not end the program"; exit 1; }
korvane=

saved=$user/config/korvane/Letters.txt
[ -f "$saved" ] || { echo "nothing was saved as $saved"; exit 1; }
# The installed table with ё's text changed: the editor had read the installed one.
expected=$(printf '\xb8, jo\r\n'; tail -n +2 "$installed")
[ "$(cat "$saved")" = "$expected" ] || { echo "the user's table is not the installed one with the edit"; od -c "$saved" | head; exit 1; }
[ "$(stat -c %a "$saved")" = 600 ] || { echo "the user's table is not the user's alone"; exit 1; }
[ "$(md5sum < "$installed")" = "$before" ] || { echo "the installed table was changed"; exit 1; }
echo "saved the edit in $saved, renamed Жук.txt to Zhuk.txt"

mkdir -p "$user/other folder"
: > "$user/other folder/Жук.txt"
: > "$user/work/Щука.txt"
(cd "$user/work" &&
  exec env -u QT_QPA_PLATFORM HOME="$user" XDG_CONFIG_HOME="$user/config" \
    XDG_DATA_HOME="$user/no-data" XDG_DATA_DIRS="$user/no-data" gio launch "$entry" "$user/other folder") ||
  { echo "the menu entry does not start with a folder: $(grep '^Exec=' "$entry")"; exit 1; }
main=$(window Velmora)
korvane=$(xdotool getwindowpid "$main")
keysTo "$main" key Return
for _ in $(seq 100); do
  [ -e "$user/other folder/Zhuk.txt" ] && break
  sleep 0.1
done
[ -e "$user/other folder/Zhuk.txt" ] || { echo "launched with a folder, the window did not open there"; ls -la "$user/other folder" "$user/work"; exit 1; }
[ -e "$user/work/Щука.txt" ] || { echo "the working folder was renamed instead"; exit 1; }
xdotool mousemove --window "$main" 480 352 click 1
for _ in $(seq 100); do
  kill -0 "$korvane" 2>/dev/null || break
  sleep 0.1
done
korvane=
echo "launched with a folder, it opened there"
