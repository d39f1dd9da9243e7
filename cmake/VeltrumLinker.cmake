# The linker of every program and module: LLVM's (Debian package lld) where it is installed, a few times
# faster than the default one on the test programs, of which each build links about 170; the default
# linker otherwise.
find_program(VELTRUM_LLD ld.lld)
if(VELTRUM_LLD)
  add_link_options(-fuse-ld=lld)
else()
  message(STATUS "ld.lld not found (Debian package lld): the programs link with the default linker, slower")
endif()
