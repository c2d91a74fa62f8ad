#!/usr/bin/env bash
# Installs the built packages into this machine with apt-get, as a user does: korvane-cli
# first and alone (it must run without the window program and link no graphical library),
# then korvane, started from its installed menu entry under Xvfb. Each renames a file. Both
# run as an ordinary user (nobody, with a home folder of its own below /tmp), for whom /usr
# cannot be written: the installed table is read and the edit saved in the user's own. Then
# both are purged: the files under /usr and /etc must be those before, every file the install
# added must have been listed by dpkg -L, and the user's own table must stay.
#
# This changes the machine, so it runs only as root and when asked to: CI=true (the CI runs
# as root on a machine thrown away after the run) or KORVANE_TEST_INSTALL_DEB=1. Anywhere
# else it skips (77), as it does when korvane is installed already, which it never replaces.
#   install_run_remove.sh PACKAGE_DIR USER_DIR RUN_INSTALLED_SH
set -euo pipefail
packages=$1 user=$2 run_installed=$3
if ! ls "$packages"/korvane-cli_*.deb "$packages"/korvane_*.deb >/dev/null 2>&1; then
  echo "skipped: no packages were built in $packages (deb.build skipped)"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the packages into this machine needs root"
  exit 77
fi
if [ "${CI:-}" != true ] && [ "${KORVANE_TEST_INSTALL_DEB:-}" != 1 ]; then
  echo "skipped: installs into this machine only with CI=true or KORVANE_TEST_INSTALL_DEB=1"
  exit 77
fi
for package in korvane korvane-cli; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    echo "skipped: $package is installed on this machine already; it is left as it is"
    exit 77
  fi
done
cli_deb=$(ls "$packages"/korvane-cli_*.deb)
gui_deb=$(ls "$packages"/korvane_*.deb)
version=$(dpkg-deb -f "$cli_deb" Version)

for tool in setpriv apt-get; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$user"
mkdir -p "$user"
# The user's folders, where nobody can reach them whatever the build tree's permissions.
person=nobody
people=$(mktemp -d /tmp/korvane-deb-test.XXXXXX)
home=$people/home
mkdir -p "$home" "$people/cli" "$people/cli2"
cp "$run_installed" "$people/run_installed.sh"
chown -R "$person:" "$people"
chmod 755 "$people"
snapshot() { find /usr /etc -xdev 2>/dev/null | LC_ALL=C sort; }
# The paths dpkg -L gives for the packages, without its "/." and the blank lines between them.
listedBy() { dpkg -L "$@" | grep -Ev '^(/\.)?$' | LC_ALL=C sort -u; }
installedPackages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort; }
before=$user/before.files
snapshot >"$before"
installedPackages >"$user/before.packages"

installed=false
cleanup() {
  if $installed; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q korvane korvane-cli >/dev/null 2>&1 || true
  fi
  rm -rf "$people"
}
trap cleanup EXIT
apt() {
  installed=true
  DEBIAN_FRONTEND=noninteractive apt-get "$@" -y -q >"$user/apt.log" 2>&1 ||
    { echo "apt-get $* failed:"; tail -n 30 "$user/apt.log"; exit 1; }
}
# Runs as the ordinary user, with their own folders below their home.
asUser() {
  setpriv --reuid="$person" --regid="$(id -g "$person")" --clear-groups \
    env -u XDG_DATA_DIRS HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" LC_ALL=C.UTF-8 "$@"
}
status=0
fail() { echo "$*"; status=1; }

# --- korvane-cli alone ---
apt install "$cli_deb"
dpkg-query -W -f='${Status}' korvane 2>/dev/null | grep -q 'ok installed' &&
  fail "installing korvane-cli brought korvane with it"
if ldd /usr/bin/korvane-cli | grep -E 'libQt6(Gui|Widgets)|libX11|libxcb|libGL|libEGL|libwayland'; then
  fail "korvane-cli links a graphical library"
fi
depends=$(dpkg-query -W -f='${Depends}' korvane-cli)
grep -Eq 'libqt6(gui|widgets)' <<<"$depends" && fail "korvane-cli depends on a graphical library: $depends"
said=$(asUser korvane-cli --version)
[ "$said" = "korvane-cli $version" ] || fail "korvane-cli --version says \"$said\", the package is $version"
# Without the window program there is no installed table: the built-in default gives the names.
: >"$people/cli/Щука.txt" && chown "$person:" "$people/cli/Щука.txt"
asUser korvane-cli "$people/cli" >/dev/null || fail "korvane-cli failed without the window program"
[ -e "$people/cli/Shchuka.txt" ] || fail "korvane-cli alone did not rename Щука.txt: $(ls "$people/cli")"

# --- korvane, from its menu entry ---
apt install "$gui_deb"
entry=/usr/share/applications/org.korvane.Korvane.desktop
grep -Eq '^Exec=korvane( %[fFuU])?$' "$entry" || fail "the menu entry does not start korvane by name: $(grep '^Exec=' "$entry")"
said=$(asUser env -u DISPLAY korvane --version)
[ "$said" = "korvane $version" ] || fail "korvane --version says \"$said\", the package is $version"
desktop-file-validate "$entry" || fail "desktop-file-validate finds faults in $entry"
# The window starts from the entry with the installed table, saves the user's edit (ё as
# "jo") in their own table, and renames a file with Go!.
asUser bash "$people/run_installed.sh" /usr "$home" || fail "the installed window failed (above)"
# korvane-cli now reads the table the user saved with the window.
: >"$people/cli2/Ёж.txt" && chown "$person:" "$people/cli2/Ёж.txt"
asUser korvane-cli "$people/cli2" >/dev/null || fail "korvane-cli failed with the user's table"
[ -e "$people/cli2/Jozh.txt" ] || fail "korvane-cli did not use the user's table: $(ls "$people/cli2")"

# Every file the install added is listed by dpkg -L of one of the packages it installed.
snapshot >"$user/after.files"
installedPackages >"$user/after.packages"
mapfile -t added < <(comm -13 "$user/before.packages" "$user/after.packages")
listedBy "${added[@]}" >"$user/listed.files"
# The caches that dpkg's triggers rebuild are the system's, not a package's.
caches='^/usr/share/(applications/mimeinfo\.cache|icons/hicolor/icon-theme\.cache)$'
unlisted=$(comm -23 <(comm -13 "$before" "$user/after.files") "$user/listed.files" | grep -Ev "$caches" || true)
[ -z "$unlisted" ] || fail "installed but not listed by dpkg -L:
$unlisted"
missing=$(comm -23 <(listedBy korvane korvane-cli) "$user/after.files" || true)
[ -z "$missing" ] || fail "listed by dpkg -L but not installed:
$missing"

# --- both purged ---
apt purge korvane korvane-cli
installed=false
snapshot >"$user/purged.files"
others=$(comm -13 "$user/before.packages" <(installedPackages))  # dependencies apt brought
[ -z "$others" ] || listedBy $others >"$user/others.files"
touch "$user/others.files"
left=$(comm -13 "$before" "$user/purged.files" | comm -23 - "$user/others.files" | grep -Ev "$caches" || true)
[ -z "$left" ] || fail "left on the machine after purging:
$left"
gone=$(comm -23 "$before" "$user/purged.files")
[ -z "$gone" ] || fail "removed by the purge though there before:
$gone"
# The user's own table stays, with the edit; the user's folders hold nothing else of the
# program's but the journals of their runs.
grep -q $'^\xb8, jo\r$' "$home/config/korvane/Letters.txt" 2>/dev/null ||
  fail "the user's own table did not stay"
config=$(cd "$home/config" && find . -type f | sort | tr '\n' ' ')
[ "$config" = "./korvane/Letters.txt " ] || fail "the user's config folder holds: $config"
[ $status -eq 0 ] && echo "installed korvane-cli $version alone, then korvane; both ran and were purged cleanly"
exit $status
