# The program's room (app/) is the top of the program: the tools, the benchmarks and the fuzz targets run
# the libraries below it and never the program, so none of their sources includes app/ and none of their
# CMake files links veltrum::app. Run with -DSOURCE=<top>.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/room_check.cmake)
set(faults "")
set(sources "")
set(cmake_files "")
foreach(room tools bench fuzz)
  file(GLOB_RECURSE found "${SOURCE}/${room}/*.h" "${SOURCE}/${room}/*.hpp" "${SOURCE}/${room}/*.cpp"
    "${SOURCE}/${room}/*.cc")
  list(APPEND sources ${found})
  file(GLOB_RECURSE found "${SOURCE}/${room}/CMakeLists.txt" "${SOURCE}/${room}/*.cmake")
  list(APPEND cmake_files ${found})
endforeach()
room_faults(faults "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*app/" ${sources})
room_faults(faults "veltrum(::|_)app([^A-Za-z0-9_]|$)" ${cmake_files})
room_report("${sources}" "no sources under ${SOURCE}/tools, bench or fuzz"
  "the tools, benchmarks and fuzz targets use the program's room app/" ${faults})
