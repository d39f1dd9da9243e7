# Sourced by test.sh and scripts/sanitize-build.sh from the clone's top folder. When ccache is installed the
# builds compile through it; its cache stays outside the clone (ccache's own folder, or CCACHE_DIR), so a
# later run on the same machine reuses the objects, from another clone too: paths are hashed relative to
# the clone (CCACHE_BASEDIR) and the build folder is left out of the hash of objects with debug information
# (their debug information then names the folder of the clone that compiled them first).
# Without ccache, or with VELTRUM_CCACHE=0, the builds compile directly.
# Sets VELTRUM_LAUNCHER, the CMake options to pass when configuring.
if [ "${VELTRUM_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  # The test programs include a precompiled header (cmake/pch/): ccache caches it and the objects made with it
  # only when told to ignore the header's time stamps.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  # Qt Test defines each window test's source folder on the command line; the window tests undefine it again
  # (cmake/VeltrumQtTest.cmake), so it cannot change an object, and leaving it out of the hash lets another
  # clone reuse their objects.
  export CCACHE_IGNOREOPTIONS=${CCACHE_IGNOREOPTIONS:--DQT_TESTCASE_SOURCEDIR=*}
  VELTRUM_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
else
  VELTRUM_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=)
fi
