# Writes the desktop entry (and the file managers' entries and scripts made the same way) at
# install time, when the prefix is known. Installed in /usr/bin or
# /usr/local/bin (a package, a system-wide install), Exec names the program alone, as PATH
# finds it, so that moving or upgrading it breaks nothing. Anywhere else Exec names the
# installed program by its full path (~/.local/bin, the default prefix's, is not on every
# user's PATH).
# A path that holds a space or another character a desktop entry reserves is quoted the way
# launchers read it: in double quotes, with ", `, $ and \ escaped, and the backslashes doubled
# once more for the entry's string value; a % is doubled so it is not read as a field code.
#   cmake -DDESKTOP_IN=... -DDESKTOP_OUT=... -DBINDIR=... -DCMAKE_INSTALL_PREFIX=... -P desktop_entry.cmake
if(IS_ABSOLUTE "${BINDIR}")
  set(program "${BINDIR}/korvane")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${BINDIR}/korvane")
endif()

cmake_path(NORMAL_PATH program)
if(program STREQUAL "/usr/bin/korvane" OR program STREQUAL "/usr/local/bin/korvane")
  set(program korvane)
endif()

set(exec "${program}")
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\t" "\\t" exec "${exec}")
  string(REPLACE "\n" "\\n" exec "${exec}")
endif()
string(REPLACE "%" "%%" KORVANE_EXEC "${exec}")
# For a shell script: the path in single quotes, a ' in it written as '\''.
string(REPLACE "'" "'\\''" quoted "${program}")
set(KORVANE_PROGRAM "'${quoted}'")
configure_file("${DESKTOP_IN}" "${DESKTOP_OUT}" @ONLY)
