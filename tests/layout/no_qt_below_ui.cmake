# Fails when a source of the layers below the window (core, fs, names, journal, undo, batch)
# uses Qt: those layers are what korvane-cli and the window share, and they stay plain C++ and
# POSIX. The one use allowed is QtCore's SHA-256 of a folder's path in the journals' store,
# which gives the journals their names (journal/journal_store.cpp says why).
# cmake -DROOT=<source tree> -P no_qt_below_ui.cmake
cmake_minimum_required(VERSION 3.20)
set(allowed "journal/journal_store.cpp")
set(found "")
foreach(layer core fs names journal undo batch)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp"
       "${ROOT}/${layer}/CMakeLists.txt")
  foreach(source IN LISTS sources)
    if(source IN_LIST allowed OR source STREQUAL "journal/CMakeLists.txt")
      continue()
    endif()
    file(STRINGS "${ROOT}/${source}" uses REGEX "#include[ \t]*[<\"]Q|Qt6::|QT_")
    if(uses)
      list(APPEND found "${source}: ${uses}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " lines)
  message(FATAL_ERROR "Qt below the window:\n  ${lines}")
endif()
