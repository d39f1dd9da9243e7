# Helpers of the room checks (scripts run with cmake -P): which lines of which files break a room's rule.

# Appends "<file>: <line>" to the list named `out` for every line of the files given after `regex` that
# matches it; lines that are CMake comments are passed over when `regex` is looked for in CMake files.
function(room_faults out regex)
  set(found ${${out}})
  foreach(f IN LISTS ARGN)
    file(STRINGS "${f}" lines REGEX "${regex}")
    foreach(l IN LISTS lines)
      if(NOT (f MATCHES "(CMakeLists\\.txt|\\.cmake)$" AND l MATCHES "^[ \t]*#"))
        list(APPEND found "${f}: ${l}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Fails when `files_read` is empty (the check read nothing: a wrong SOURCE) or when faults were found,
# naming each under `heading`.
function(room_report files_read nothing_read heading)
  if(NOT files_read)
    message(FATAL_ERROR "${nothing_read}")
  endif()
  if(ARGN)
    list(JOIN ARGN "\n" text)
    message(FATAL_ERROR "${heading}:\n${text}")
  endif()
endfunction()
