# The rooms of the windows: the window base (ui/windows/*) includes no group of windows, and no group
# includes the main window's room (ui/windows/program/), which opens them all. Run with -DSOURCE=<top>.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/room_check.cmake)
set(faults "")
file(GLOB base_files "${SOURCE}/ui/windows/*.h" "${SOURCE}/ui/windows/*.cpp")
file(GLOB_RECURSE group_files "${SOURCE}/ui/windows/*/*.h" "${SOURCE}/ui/windows/*/*.cpp")
list(FILTER group_files EXCLUDE REGEX "/ui/windows/program/")
room_faults(faults "^#include \"ui/windows/[a-z_]+/" ${base_files})
room_faults(faults "^#include \"ui/windows/program/" ${group_files})
room_report("${group_files}" "no window sources under ${SOURCE}/ui/windows"
  "includes against the rooms of the windows" ${faults})
