#!/usr/bin/env bash
# korvane-cli speaks English, unless its locale is Russian: the help, and a failure's line with
# the system's error text (in English from a fixed table, whatever the C library's locale).
#   cli_language.sh KORVANE_CLI WORK_DIR
set -euo pipefail
cli=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
: > "$work/Жук.txt"
: > "$work/Zhuk.txt"
status=0
speaking() { env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$1" "${@:2}"; }

help=$(speaking C.UTF-8 "$cli" --help)
grep -q '^Usage: korvane-cli \[OPTIONS\] \[PATH...\]$' <<<"$help" || { echo "English help: $help"; status=1; }
grep -q '^Options:$' <<<"$help" || { echo "English help has no Options:"; status=1; }
help=$(speaking ru_RU.UTF-8 "$cli" --help)
grep -q '^Использование: korvane-cli \[ПАРАМЕТРЫ\] \[PATH...\]$' <<<"$help" || { echo "Russian help: $help"; status=1; }
grep -q '^Параметры:$' <<<"$help" || { echo "Russian help has no Параметры:"; status=1; }
grep -q 'Показать, что было бы сделано' <<<"$help" || { echo "Russian help untranslated: $help"; status=1; }

for lang in C.UTF-8 en_US.UTF-8 ru_RU.UTF-8; do
  set +e
  err=$(speaking "$lang" LC_ALL="$lang" "$cli" -n "$work" 2>&1 >/dev/null)
  set -e
  case $lang in
    ru*) want="korvane-cli: $work/Жук.txt -> $work/Zhuk.txt: Файл существует" ;;
    *) want="korvane-cli: $work/Жук.txt -> $work/Zhuk.txt: File exists" ;;
  esac
  [ "$err" = "$want" ] || { echo "in $lang the failure reads: $err"; status=1; }
done
[ $status = 0 ] && echo "English in C and English locales, Russian in a Russian one"
exit $status
