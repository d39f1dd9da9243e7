# Sourced by test.sh, run.sh and scripts/sanitize-build.sh. A build folder made anew is made for Ninja when
# it is installed (the install step installs it): it starts each compilation as soon as what it needs is
# built, where Make waits for whole targets, and it spends less time deciding what is out of date. A
# folder made before keeps the generator it was made with (CMake reads CMAKE_GENERATOR only for a new one).
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then
  export CMAKE_GENERATOR=Ninja
fi
