#!/usr/bin/env bash
# Installs into a fresh prefix as a user does, with `make install PREFIX=...` (which builds
# the optimised install tree of the checkout), and checks that exactly the expected files
# arrived.
#   install_files.sh SOURCE_DIR PREFIX USER_DIR
set -euo pipefail
source=$1 prefix=$2 user=$3
rm -rf "$prefix" "$user"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! make --no-print-directory -C "$source" install PREFIX="$prefix" >"$log" 2>&1; then
  echo "make install PREFIX=$prefix failed:"
  tail -n 40 "$log"
  exit 1
fi

# It says where the programs went, and that this prefix is not on PATH.
grep -qF "Korvane is installed: $prefix/bin/korvane and" "$log" ||
  { echo "make install did not say where the program went:"; tail -n 5 "$log"; exit 1; }
grep -qF "$prefix/bin is not on your PATH" "$log" ||
  { echo "make install did not say that $prefix/bin is not on PATH:"; tail -n 5 "$log"; exit 1; }

id=org.korvane.Korvane
expected=(
  bin/korvane
  bin/korvane-cli
  share/bash-completion/completions/korvane-cli
  share/man/man1/korvane-cli.1
  share/applications/$id.desktop
  share/icons/hicolor/128x128/apps/$id.png
  share/icons/hicolor/16x16/apps/$id.png
  share/icons/hicolor/32x32/apps/$id.png
  share/icons/hicolor/48x48/apps/$id.png
  share/icons/hicolor/scalable/apps/$id.svg
  share/korvane/Letters.txt
  share/korvane/installed-files
  share/metainfo/$id.metainfo.xml
  share/kio/servicemenus/$id.desktop
  "share/nautilus/scripts/Open in Korvane"
)
status=0
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || { echo "missing: $file"; status=1; }
done
for program in bin/korvane bin/korvane-cli share/kio/servicemenus/$id.desktop "share/nautilus/scripts/Open in Korvane"; do
  [ -x "$prefix/$program" ] || { echo "$program is not executable"; status=1; }
done
ls "$prefix"/share/korvane/tables/*.txt >/dev/null 2>&1 || { echo "no standard tables in share/korvane/tables"; status=1; }

# Every installed file is in the list that uninstall reads, and the list names nothing else.
listed=$(sort "$prefix/share/korvane/installed-files")
present=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$listed" != "$present" ]; then
  echo "the installed list and the installed files differ:"
  diff <(echo "$listed") <(echo "$present") || true
  status=1
fi

# The menu entry starts the installed program by its full path, quoted for the space in it
# (run_installed.sh starts it from the entry, as a launcher does).
# It takes the folders a file manager gives it (%F), and file managers offer it for folders.
grep -qxF "Exec=\"$prefix/bin/korvane\" %F" "$prefix/share/applications/$id.desktop" ||
  { echo "the desktop entry does not start $prefix/bin/korvane on the folders given"; status=1; }
grep -qxF "MimeType=inode/directory;" "$prefix/share/applications/$id.desktop" ||
  { echo "the desktop entry is not offered for folders"; status=1; }
# Dolphin's service menu and the Nautilus script start the same program on the folder picked.
grep -qxF "Exec=\"$prefix/bin/korvane\" %f" "$prefix/share/kio/servicemenus/$id.desktop" ||
  { echo "the service menu does not start $prefix/bin/korvane"; status=1; }
grep -qxF "MimeType=inode/directory;" "$prefix/share/kio/servicemenus/$id.desktop" ||
  { echo "the service menu is not offered for folders"; status=1; }
"$prefix/share/nautilus/scripts/Open in Korvane" --version | grep -q '^korvane ' ||
  { echo "the Nautilus script does not start the installed program"; status=1; }
# The manual page keeps the help's Russian letters, not question marks.
grep -q 'Жук.txt becomes Zhuk.txt' "$prefix/share/man/man1/korvane-cli.1" ||
  { echo "the manual page lost the Russian letters of the help"; status=1; }
# Each PNG is of its folder's size.
for size in 16 32 48 128; do
  got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" 2>/dev/null || echo unknown)
  [ "$got" = "${size}x${size}" ] || { echo "the ${size}x${size} icon is $got"; status=1; }
done
exit $status
